// The one X display connection of the process, shared by windows and message boxes.
#pragma once

#include <X11/Xlib.h>

// The display, opened on first use. Without one the process cannot show anything: it says so
// on standard error and exits with status 1.
Display* XDisplayOrExit();

// Events that arrived for other windows while a message box was up; the message loop takes
// them before reading new ones.
void DeferXEvent(const XEvent& event);
bool TakeDeferredXEvent(XEvent* event);

// Sets the window's title from GBK bytes.
void SetXWindowTitle(Display* display, Window window, const char* gbk);

// Asks the window manager to send WM_DELETE_WINDOW instead of killing the client.
Atom DeleteWindowAtom(Display* display);
