// What the two parts of our window layer share: the record of each window and the calls between
// them. Window handles, classes and each window's paint buffer are in window_table.cpp, X events
// and the message loop in message_loop.cpp; the connection and the screen's scale are the
// display's (x11_display.h).
#pragma once

#include <X11/Xlib.h>
#include <cairo.h>

#include <string>

#include "platform/linux/raster/raster_target.h"
#include "platform/linux/x11/program_icon.h"
#include "platform/linux/x11/x11_display.h"
#include "platform/win32.h"

// A device context of this layer: what a paint draws on, the window's back buffer.
struct HDC__ {
  RasterTarget* target;
};

struct WindowRecord {
  HWND handle;
  bool destroying;  // WM_DESTROY is under way: the window is not destroyed a second time
  Window xid;
  WNDPROC procedure;
  UINT classStyle;
  int width;  // of the client area, in the program's pixels
  int height;
  int screenWidth;  // the same on the screen
  int screenHeight;
  bool shown;
  bool minimized;
  std::string titleLead;  // UTF-8 that comes before the GBK title (GbkSetWindowTextWithLead)
  bool needsPaint;
  bool needsErase;
  RasterTarget* backBuffer;
  HDC__ paintDC;                // draws on the back buffer
  const ProgramIcon* icons[2];  // ICON_SMALL and ICON_BIG, as WM_SETICON set them
  cairo_surface_t* windowSurface;
  LONG_PTR userData;  // GWLP_USERDATA
};

// The live window a handle names; otherwise nullptr, with ERROR_INVALID_WINDOW_HANDLE.
WindowRecord* RecordOf(HWND handle);
WindowRecord* WindowOfXid(Window xid);
// Sends the message to the window's procedure; 0 when the handle names no window (any more).
LRESULT Send(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
void Invalidate(WindowRecord* window, bool erase);
// A shown window, not minimised, that is to be redrawn; nullptr when none is.
HWND WindowNeedingPaint();
// The end of a window as Win32 has it: WM_DESTROY, WM_NCDESTROY, then its resources and its
// handle. The X window goes too, unless another client has destroyed it already.
void EndWindow(WindowRecord* window, bool xWindowGone);

// Makes the back buffer for the window's size (the part the screen can show) and fits the
// window's surface to its size on the screen.
void ResizeBuffers(WindowRecord* window);
