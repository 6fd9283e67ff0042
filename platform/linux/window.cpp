// Window classes, windows and the message loop on X11. Messages reach the window procedure
// the way Win32 delivers them: creation messages before CreateWindowExA returns, a size message
// on showing and on every resize, paint messages when the queue is empty and something is to
// be redrawn, input and focus events as messages, WM_CLOSE for the close button.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/draw_target.h"
#include "platform/linux/raster_target.h"
#include "platform/linux/text_font.h"
#include "platform/linux/win32_api.h"
#include "platform/linux/x11_display.h"

namespace {

constexpr int kDefaultX = 0;
constexpr int kDefaultY = 0;
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;

struct WindowClass {
  std::string name;
  WNDCLASSA description;
};

std::vector<WindowClass> classes;
bool quitPosted = false;
int quitCode = 0;

// The connection of the windows, opened by the first one.
Display* WindowDisplay() {
  static Display* display = OpenDisplayOrExit();
  return display;
}

}  // namespace

struct HWND__ {
  Window xid;
  WNDPROC procedure;
  UINT classStyle;
  int width;
  int height;
  bool shown;
  bool destroyed;
  bool needsPaint;
  bool needsErase;
  RasterTarget* backBuffer;
  HDC paintDC;
  cairo_surface_t* windowSurface;
};

namespace {

std::vector<HWND> windows;

HWND WindowOfXid(Window xid) {
  for (HWND window : windows) {
    if (window->xid == xid && !window->destroyed) return window;
  }
  return nullptr;
}

bool IsLive(HWND window) {
  return window != nullptr && !window->destroyed &&
         std::find(windows.begin(), windows.end(), window) != windows.end();
}

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsLive(window)) return 0;
  return window->procedure(window, message, wParam, lParam);
}

void Invalidate(HWND window, bool erase) {
  window->needsPaint = true;
  window->needsErase = window->needsErase || erase;
}

void ResizeBuffers(HWND window) {
  if (window->paintDC != nullptr) DeleteDrawTargetDC(window->paintDC);
  delete window->backBuffer;
  window->backBuffer = new RasterTarget(window->width, window->height);
  window->paintDC = CreateDrawTargetDC(window->backBuffer);
  if (window->windowSurface != nullptr) {
    cairo_xlib_surface_set_size(window->windowSurface, std::max(window->width, 1),
                                std::max(window->height, 1));
  }
}

LPARAM PointParam(int x, int y) {
  return MAKELPARAM(x, y);
}

// Turns an X event into a message to return from GetMessageA, or handles it here.
bool TranslateXEvent(const XEvent& event, MSG* message) {
  HWND window = WindowOfXid(event.xany.window);
  if (window == nullptr) return false;
  *message = MSG{window, 0, 0, 0, 0, {0, 0}};
  switch (event.type) {
    case Expose:
      Invalidate(window, true);
      return false;
    case ConfigureNotify: {
      int width = event.xconfigure.width;
      int height = event.xconfigure.height;
      if (width == window->width && height == window->height) return false;
      window->width = width;
      window->height = height;
      ResizeBuffers(window);
      Send(window, WM_SIZE, SIZE_RESTORED, PointParam(width, height));
      if (window->classStyle & (CS_HREDRAW | CS_VREDRAW)) Invalidate(window, true);
      return false;
    }
    case ClientMessage:
      if (static_cast<Atom>(event.xclient.data.l[0]) != Atoms.wmDeleteWindow) return false;
      message->message = WM_CLOSE;
      return true;
    case MotionNotify:
      message->message = WM_MOUSEMOVE;
      message->lParam = PointParam(event.xmotion.x, event.xmotion.y);
      return true;
    case ButtonPress:
    case ButtonRelease: {
      bool press = event.type == ButtonPress;
      switch (event.xbutton.button) {
        case Button1:
          message->message = press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
          break;
        case Button2:
          message->message = press ? WM_MBUTTONDOWN : WM_MBUTTONUP;
          break;
        case Button3:
          message->message = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
          break;
        default:
          if (!press) return false;
          message->message = WM_MOUSEWHEEL;
          message->wParam = static_cast<WPARAM>(
              static_cast<DWORD>(event.xbutton.button == Button4 ? 120 : -120) << 16);
          break;
      }
      message->lParam = PointParam(event.xbutton.x, event.xbutton.y);
      return true;
    }
    case KeyPress:
    case KeyRelease: {
      XKeyEvent key = event.xkey;
      message->message = event.type == KeyPress ? WM_KEYDOWN : WM_KEYUP;
      message->wParam = static_cast<WPARAM>(XLookupKeysym(&key, 0));
      return true;
    }
    case FocusIn:
      message->message = WM_SETFOCUS;
      return true;
    case FocusOut:
      message->message = WM_KILLFOCUS;
      return true;
    default:
      return false;
  }
}

HWND WindowNeedingPaint() {
  for (HWND window : windows) {
    if (!window->destroyed && window->shown && window->needsPaint) return window;
  }
  return nullptr;
}

}  // namespace

HICON LoadIconA(HINSTANCE, LPCSTR name) {
  return reinterpret_cast<HICON>(const_cast<char*>(name));
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
  return reinterpret_cast<HCURSOR>(const_cast<char*>(name));
}

ATOM RegisterClassA(const WNDCLASSA* description) {
  if (description == nullptr || description->lpszClassName == nullptr ||
      description->lpfnWndProc == nullptr) {
    return 0;
  }
  for (const WindowClass& known : classes) {
    if (known.name == description->lpszClassName) return 0;
  }
  classes.push_back({description->lpszClassName, *description});
  return static_cast<ATOM>(0xC000 + classes.size());
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param) {
  const WindowClass* windowClass = nullptr;
  for (const WindowClass& known : classes) {
    if (className != nullptr && known.name == className) windowClass = &known;
  }
  if (windowClass == nullptr) return nullptr;
  if (x == CW_USEDEFAULT) x = kDefaultX;
  if (y == CW_USEDEFAULT) y = kDefaultY;
  if (width == CW_USEDEFAULT) width = kDefaultWidth;
  if (height == CW_USEDEFAULT) height = kDefaultHeight;

  Display* display = WindowDisplay();
  const char* title = windowName != nullptr ? windowName : "";
  Window xid = CreateTopLevelWindow(
      display, {x, y, std::max(width, 1), std::max(height, 1),
                ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                    ButtonPressMask | ButtonReleaseMask | PointerMotionMask | FocusChangeMask,
                GbkToUtf8(title, std::strlen(title)), windowClass->name.c_str(), false});

  HWND window = new HWND__{};
  window->xid = xid;
  window->procedure = windowClass->description.lpfnWndProc;
  window->classStyle = windowClass->description.style;
  window->width = width;
  window->height = height;
  window->windowSurface =
      cairo_xlib_surface_create(display, xid, DefaultVisual(display, DefaultScreen(display)),
                                std::max(width, 1), std::max(height, 1));
  ResizeBuffers(window);
  windows.push_back(window);

  CREATESTRUCTA create{
      param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
      windowName, className, exStyle};
  LPARAM createParam = reinterpret_cast<LPARAM>(&create);
  Send(window, WM_GETMINMAXINFO, 0, 0);
  if (!Send(window, WM_NCCREATE, 0, createParam)) {
    DestroyWindow(window);
    return nullptr;
  }
  Send(window, WM_NCCALCSIZE, FALSE, 0);
  if (Send(window, WM_CREATE, 0, createParam) == -1) {
    DestroyWindow(window);
    return nullptr;
  }
  Send(window, WM_SIZE, SIZE_RESTORED, PointParam(width, height));
  Send(window, WM_MOVE, 0, PointParam(x, y));
  return window;
}

BOOL ShowWindow(HWND window, int) {
  if (!IsLive(window)) return FALSE;
  BOOL wasVisible = window->shown ? TRUE : FALSE;
  if (window->shown) return wasVisible;
  Send(window, WM_SHOWWINDOW, TRUE, 0);
  Display* display = WindowDisplay();
  XMapWindow(display, window->xid);
  XEvent event;
  XIfEvent(
      display, &event,
      [](Display*, XEvent* e, XPointer arg) -> Bool {
        return e->type == MapNotify && e->xmap.window == *reinterpret_cast<Window*>(arg);
      },
      reinterpret_cast<XPointer>(&window->xid));
  window->shown = true;
  Send(window, WM_SIZE, SIZE_RESTORED, PointParam(window->width, window->height));
  Invalidate(window, true);
  return wasVisible;
}

BOOL UpdateWindow(HWND window) {
  if (!IsLive(window)) return FALSE;
  if (window->needsPaint && window->shown) Send(window, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL DestroyWindow(HWND window) {
  if (!IsLive(window)) return FALSE;
  Send(window, WM_DESTROY, 0, 0);
  Send(window, WM_NCDESTROY, 0, 0);
  window->destroyed = true;
  Display* display = WindowDisplay();
  cairo_surface_destroy(window->windowSurface);
  window->windowSurface = nullptr;
  XDestroyWindow(display, window->xid);
  XFlush(display);
  DeleteDrawTargetDC(window->paintDC);
  window->paintDC = nullptr;
  delete window->backBuffer;
  windows.erase(std::find(windows.begin(), windows.end(), window));
  delete window;
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  quitPosted = true;
  quitCode = exitCode;
}

BOOL GetMessageA(MSG* message, HWND, UINT, UINT) {
  Display* display = WindowDisplay();
  for (;;) {
    if (quitPosted) {
      quitPosted = false;
      *message = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(quitCode), 0, 0, {0, 0}};
      return FALSE;
    }
    XEvent event;
    if (XPending(display) > 0) {
      XNextEvent(display, &event);
      if (TranslateXEvent(event, message)) return TRUE;
      continue;
    }
    if (HWND window = WindowNeedingPaint()) {
      *message = MSG{window, WM_PAINT, 0, 0, 0, {0, 0}};
      return TRUE;
    }
    XNextEvent(display, &event);
    if (TranslateXEvent(event, message)) return TRUE;
  }
}

BOOL TranslateMessage(const MSG*) {
  return FALSE;
}

LRESULT DispatchMessageA(const MSG* message) {
  if (message == nullptr || message->hwnd == nullptr) return 0;
  return Send(message->hwnd, message->message, message->wParam, message->lParam);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_ERASEBKGND:
      if (HDC dc = reinterpret_cast<HDC>(wParam)) DrawTargetOf(dc)->Erase();
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      return 0;
    }
    default:
      return 0;
  }
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  if (!IsLive(window) || paint == nullptr) return nullptr;
  *paint = PAINTSTRUCT{};
  HDC dc = window->paintDC;
  ResetDrawTargetDC(dc);
  bool erase = window->needsErase;
  window->needsPaint = false;
  window->needsErase = false;
  paint->hdc = dc;
  paint->fErase = erase && Send(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
  // The erase message may have resized or destroyed the window.
  if (!IsLive(window)) return nullptr;
  paint->hdc = window->paintDC;
  paint->rcPaint = RECT{0, 0, window->width, window->height};
  return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT*) {
  if (!IsLive(window)) return FALSE;
  cairo_t* cr = cairo_create(window->windowSurface);
  cairo_set_source_surface(cr, window->backBuffer->surface(), 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(window->windowSurface);
  XFlush(WindowDisplay());
  return TRUE;
}
