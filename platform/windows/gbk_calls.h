// GBK texts on GDI: decoded as code page 936 and drawn with the wide-character call, so that they
// read right whatever the system's ANSI code page is. The window calls that take GBK texts are
// declared in platform/win32.h and made here too.
#pragma once

#include <windows.h>

// TextOutW of the decoded text. In the system font it goes out in a copy of that font without
// anti-aliasing, and where the system font has no Chinese, a Chinese face made the same way
// draws the Chinese runs; another font that the device context holds is used as it is.
BOOL GbkTextOut(HDC dc, int x, int y, LPCSTR text, int length);
