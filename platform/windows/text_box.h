// A box that shows a text as it is written, one row for each of its lines, with an icon and OK:
// a message box wraps every line longer than its own width (Wine's about 45 characters) a
// second time.
#pragma once

#include <windows.h>

enum class TextBoxKind { kInformation, kError };

// Shows the box, owned by no window, with the system's icon of its kind, and returns when it is
// closed. Where the box cannot be made, a message box shows the text.
void ShowTextBox(const wchar_t* title, const wchar_t* text, TextBoxKind kind);
