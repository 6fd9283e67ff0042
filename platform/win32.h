// The Win32 window and drawing services as the chart code calls them: the real API on
// Windows, our own layer elsewhere.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include "platform/linux/win32_api.h"
#endif

#include "platform/canvas.h"

// The calls that take texts, by names of their own: their texts are GBK bytes, whatever the
// system's code page. On Windows they decode them as code page 936 and make the wide calls (the
// window class is a Unicode class, so its messages and default handling are the wide ones too);
// our layer draws and titles with the GBK texts as they are.
ATOM GbkRegisterClass(const WNDCLASSA* windowClass);
HWND GbkCreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                       int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                       void* param);
LRESULT GbkDefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL GbkGetMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax);
LRESULT GbkDispatchMessage(const MSG* message);
int GbkMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// The same box, its GBK text followed by more lines in UTF-8 (names and reasons in any script),
// each ended by a line feed but the last.
int GbkMessageBoxWithDetail(HWND owner, LPCSTR text, const char* utf8Detail, LPCSTR caption,
                            UINT type);
BOOL GbkSetWindowText(HWND window, LPCSTR text);
// The same title, its GBK text after a lead in UTF-8 (a file's name in any script).
BOOL GbkSetWindowTextWithLead(HWND window, const char* utf8Lead, LPCSTR text);

// What a paint draws on: the canvas of the device context BeginPaint gave, valid until
// EndPaint. On Windows it makes GDI's own calls on the device context; in our layer it is the
// window's back buffer.
Canvas& PaintCanvas(HDC dc);
