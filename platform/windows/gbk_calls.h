// The real Win32 API, with the calls that take texts routed through our own thin layer: the
// texts are GBK bytes, decoded here as code page 936 and handed to the wide-character calls,
// so that they read right whatever the system's ANSI code page is. The window class is
// registered as a Unicode class, so its messages and default handling are the wide ones too.
#pragma once

#include <windows.h>

ATOM GbkRegisterClass(const WNDCLASSA* windowClass);
HWND GbkCreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                       int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                       LPVOID param);
LRESULT GbkDefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL GbkGetMessage(LPMSG message, HWND window, UINT filterMin, UINT filterMax);
LRESULT GbkDispatchMessage(const MSG* message);
int GbkMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
BOOL GbkSetWindowText(HWND window, LPCSTR text);
// TextOutW of the decoded text. In the system font it goes out in a copy of that font without
// anti-aliasing, and where the system font has no Chinese, a Chinese face made the same way
// draws the Chinese runs; another font that the device context holds is used as it is.
BOOL GbkTextOut(HDC dc, int x, int y, LPCSTR text, int length);

#ifndef TRACKCHART_GBK_CALLS_IMPLEMENTATION
#undef RegisterClassA
#undef CreateWindowExA
#undef DefWindowProcA
#undef GetMessageA
#undef DispatchMessageA
#undef MessageBoxA
#undef SetWindowTextA
#define RegisterClassA GbkRegisterClass
#define CreateWindowExA GbkCreateWindowEx
#define DefWindowProcA GbkDefWindowProc
#define GetMessageA GbkGetMessage
#define DispatchMessageA GbkDispatchMessage
#define MessageBoxA GbkMessageBox
#define SetWindowTextA GbkSetWindowText
#endif
