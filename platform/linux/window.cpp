// Window classes, windows and the message loop on X11. Messages reach the window procedure
// the way Win32 delivers them: creation messages before GbkCreateWindowEx returns; a size message
// on showing, on every resize, on minimising (SIZE_MINIMIZED, 0 x 0) and on restoring; paint
// messages when the queue is empty and something is to be redrawn; the pointer moves waiting
// in the queue as one WM_MOUSEMOVE at the latest position; keys as virtual-key codes; focus
// changes; WM_CLOSE for the close button. Window handles work as Win32's do: a slot and a
// generation, so that a handle of a destroyed window never names a later one, and every call
// with such a handle fails with ERROR_INVALID_WINDOW_HANDLE. On a screen of twice the usual
// density or more, every pixel the program draws is shown as N x N pixels of the screen, as
// Windows shows a program that does not know the screen's scale; the program sees sizes and
// positions in its own pixels throughout.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/linux/program_icon.h"
#include "platform/linux/raster_target.h"
#include "platform/linux/text_font.h"
#include "platform/linux/x11_display.h"
#include "platform/linux/xdnd.h"
#include "platform/win32.h"

namespace {

constexpr int kDefaultX = 0;
constexpr int kDefaultY = 0;
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;
constexpr LONG kMaxWindowSide = 32767;  // as X sizes go
// How long showing a window waits for the X server to map it before it goes on regardless.
constexpr std::chrono::milliseconds kMapWait{2000};

std::map<std::string, WNDCLASSA> classes;
bool quitPosted = false;
int quitCode = 0;

// The connection of the windows, opened by the first one.
Display* WindowDisplay() {
  static Display* display = OpenDisplayOrExit();
  return display;
}

constexpr double kUsualDpi = 96;
constexpr int kMaxScale = 8;

// Screen pixels per pixel of the program: TRACKCHART_SCALE when set, a whole number from 1 to
// kMaxScale (anything else is said on standard error and gives 1), else the screen's density
// (the Xft.dpi resource, 96 without one) over 96, rounded; 1 below 2.
int ScreenScale() {
  static const int scale = [] {
    if (const char* forced = std::getenv("TRACKCHART_SCALE")) {
      bool whole = forced[0] >= '1' && forced[0] <= '0' + kMaxScale && forced[1] == '\0';
      if (whole) return forced[0] - '0';
      std::fprintf(stderr,
                   "trackchart: TRACKCHART_SCALE=\"%s\" is not a whole number from 1 to %d: "
                   "the scale is 1\n",
                   forced, kMaxScale);
      return 1;
    }
    double dpi = kUsualDpi;
    if (const char* resources = XResourceManagerString(WindowDisplay())) {
      XrmInitialize();
      XrmDatabase database = XrmGetStringDatabase(resources);
      char* type = nullptr;
      XrmValue value{};
      if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
        dpi = std::atof(value.addr);
      }
      XrmDestroyDatabase(database);
    }
    long n = std::lround(dpi / kUsualDpi);
    return n >= 2 ? static_cast<int>(std::min<long>(n, kMaxScale)) : 1;
  }();
  return scale;
}

// A position or size on the screen in the program's pixels.
int Logical(int screenPixels) {
  int scale = ScreenScale();
  return screenPixels >= 0 ? screenPixels / scale : -((-screenPixels + scale - 1) / scale);
}

}  // namespace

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
  bool needsPaint;
  bool needsErase;
  RasterTarget* backBuffer;
  HDC__ paintDC;                // draws on the back buffer
  const ProgramIcon* icons[2];  // ICON_SMALL and ICON_BIG, as WM_SETICON set them
  cairo_surface_t* windowSurface;
};

namespace {

// A handle is its slot (from 1, in the low 16 bits) and the slot's generation when the window
// was made (the high bits); the generation grows each time the slot's window is destroyed.
// The table is fixed, as Win32's is, and outlives every static destructor: windows still open
// when the process exits stay reachable.
constexpr std::size_t kMaxWindows = 256;
struct WindowSlot {
  WindowRecord* record;  // nullptr while free
  std::uint16_t generation;
};
WindowSlot slots[kMaxWindows];
DWORD lastError = 0;

HWND HandleOf(std::size_t slot, std::uint16_t generation) {
  return reinterpret_cast<HWND>((std::uintptr_t{generation} << 16) | (slot + 1));
}

// The slot a handle names (a value past the table for the null handle).
std::size_t SlotOf(HWND handle) {
  return (reinterpret_cast<std::uintptr_t>(handle) & 0xFFFF) - 1;
}

// The live window a handle names; otherwise nullptr, with ERROR_INVALID_WINDOW_HANDLE.
WindowRecord* RecordOf(HWND handle) {
  std::uintptr_t value = reinterpret_cast<std::uintptr_t>(handle);
  std::size_t slot = SlotOf(handle);
  // Handles hold 32 bits; a pointer-sized value with any bit above them names no window.
  const bool above32Bits = (static_cast<std::uint64_t>(value) >> 32) != 0;
  if (value == 0 || above32Bits || slot >= kMaxWindows || slots[slot].record == nullptr ||
      slots[slot].generation != (value >> 16)) {
    lastError = ERROR_INVALID_WINDOW_HANDLE;
    return nullptr;
  }
  return slots[slot].record;
}

WindowRecord* WindowOfXid(Window xid) {
  for (const WindowSlot& slot : slots) {
    if (slot.record != nullptr && slot.record->xid == xid) return slot.record;
  }
  return nullptr;
}

// Sends the message to the window's procedure; 0 when the handle names no window (any more).
LRESULT Send(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* window = RecordOf(handle);
  if (window == nullptr) return 0;
  return window->procedure(handle, message, wParam, lParam);
}

void Invalidate(WindowRecord* window, bool erase) {
  window->needsPaint = true;
  window->needsErase = window->needsErase || erase;
}

// _NET_WM_ICON: the big icon, then the small one, each as its width, its height and its pixels
// as ARGB in the longs of Xlib's 32-bit properties.
void SetWindowIcons(const WindowRecord* window) {
  std::vector<unsigned long> cardinals;
  for (const ProgramIcon* icon : {window->icons[ICON_BIG], window->icons[ICON_SMALL]}) {
    if (icon == nullptr || (icon == window->icons[ICON_SMALL] && icon == window->icons[ICON_BIG] &&
                            !cardinals.empty())) {
      continue;
    }
    cardinals.push_back(static_cast<unsigned long>(icon->size));
    cardinals.push_back(static_cast<unsigned long>(icon->size));
    for (int i = 0; i < icon->size * icon->size; ++i) {
      const unsigned char* p = icon->rgba + 4 * i;
      cardinals.push_back((static_cast<unsigned long>(p[3]) << 24) |
                          (static_cast<unsigned long>(p[0]) << 16) |
                          (static_cast<unsigned long>(p[1]) << 8) | p[2]);
    }
  }
  Display* display = WindowDisplay();
  VanishingWindowRequests onWindow(display);
  if (cardinals.empty()) {
    XDeleteProperty(display, window->xid, Atoms.netWmIcon);
  } else {
    XChangeProperty(display, window->xid, Atoms.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(cardinals.data()),
                    static_cast<int>(cardinals.size()));
  }
  XFlush(display);
}

// The part of the client area that the screen can show: from its top left corner, at most the
// screen's size in the program's pixels. Only that much is kept and painted; the chart is drawn
// into it with the coordinates of the whole client area, so its pixels are those of a picture
// of the whole.
int VisibleSide(int side, int screenSide) {
  const int scale = ScreenScale();
  return std::max(1, std::min(side, (screenSide + scale - 1) / scale));
}

void ResizeBuffers(WindowRecord* window) {
  delete window->backBuffer;
  Display* display = WindowDisplay();
  const int screen = DefaultScreen(display);
  const int width = VisibleSide(window->width, DisplayWidth(display, screen));
  const int height = VisibleSide(window->height, DisplayHeight(display, screen));
  window->backBuffer = new RasterTarget(width, height);
  // An image too large for the memory leaves the window blank until a size fits: said once for
  // each size that does not.
  static int failedWidth = 0;
  static int failedHeight = 0;
  if (window->backBuffer->valid()) {
    failedWidth = 0;
    failedHeight = 0;
  } else if (width != failedWidth || height != failedHeight) {
    failedWidth = width;
    failedHeight = height;
    std::fprintf(stderr,
                 "trackchart: cannot allocate the window's image of %dx%d pixels: it stays "
                 "blank until the window is made smaller\n",
                 width, height);
  }
  window->paintDC.target = window->backBuffer;
  if (window->windowSurface != nullptr) {
    cairo_xlib_surface_set_size(window->windowSurface, std::max(window->screenWidth, 1),
                                std::max(window->screenHeight, 1));
  }
}

// The end of a window as Win32 has it: WM_DESTROY, WM_NCDESTROY, then its resources and its
// handle. The X window goes too, unless another client has destroyed it already.
void EndWindow(WindowRecord* window, bool xWindowGone) {
  HWND handle = window->handle;
  window->destroying = true;
  Send(handle, WM_DESTROY, 0, 0);
  Send(handle, WM_NCDESTROY, 0, 0);
  Display* display = WindowDisplay();
  {
    // Letting go of what was made for a window that is gone meets errors of every kind.
    VanishingWindowRequests onWindow(display, xWindowGone);
    cairo_surface_destroy(window->windowSurface);
    if (!xWindowGone) XDestroyWindow(display, window->xid);
    XFlush(display);
  }
  delete window->backBuffer;
  WindowSlot& slot = slots[SlotOf(handle)];
  slot.record = nullptr;
  ++slot.generation;
  delete window;
}

// The virtual-key code of an X key symbol (as XLookupKeysym gives it for the unshifted key), 0
// for keys without one here.
WPARAM VirtualKeyOf(KeySym key) {
  if (key >= XK_a && key <= XK_z) return 'A' + (key - XK_a);
  if ((key >= XK_A && key <= XK_Z) || (key >= XK_0 && key <= XK_9)) return key;
  if (key >= XK_F1 && key <= XK_F24) return VK_F1 + (key - XK_F1);
  static constexpr KeySym kKeys[][2] = {
      {XK_Return, VK_RETURN},  {XK_KP_Enter, VK_RETURN}, {XK_Escape, VK_ESCAPE}, {XK_Tab, VK_TAB},
      {XK_BackSpace, VK_BACK}, {XK_space, VK_SPACE},     {XK_Left, VK_LEFT},     {XK_Up, VK_UP},
      {XK_Right, VK_RIGHT},    {XK_Down, VK_DOWN}};
  for (const auto& known : kKeys) {
    if (known[0] == key) return known[1];
  }
  return 0;
}

// The pointer moves that wait right behind event, for the same window, are taken from the
// queue: the last one's position is the message's.
LPARAM LatestPointerPosition(const XMotionEvent& event) {
  Display* display = WindowDisplay();
  XMotionEvent latest = event;
  XEvent next;
  while (XEventsQueued(display, QueuedAfterReading) > 0) {
    XPeekEvent(display, &next);
    if (next.type != MotionNotify || next.xmotion.window != event.window) break;
    XNextEvent(display, &next);
    latest = next.xmotion;
  }
  return MAKELPARAM(Logical(latest.x), Logical(latest.y));
}

// Turns an X event into a message to return from GbkGetMessage, or handles it here.
bool TranslateXEvent(const XEvent& event, MSG* message) {
  WindowRecord* window = WindowOfXid(event.xany.window);
  if (window == nullptr) return false;
  HWND handle = window->handle;
  *message = MSG{handle, 0, 0, 0, 0, {0, 0}};
  if (event.type == ClientMessage || event.type == SelectionNotify) {
    bool handled = false;
    HDROP drop = TakeDropEvent(WindowDisplay(), window->xid, event, &handled);
    if (drop != nullptr) {
      message->message = WM_DROPFILES;
      message->wParam = reinterpret_cast<WPARAM>(drop);
      return true;
    }
    if (handled) return false;
  }
  switch (event.type) {
    case Expose:
      Invalidate(window, true);
      return false;
    case ConfigureNotify: {
      if (event.xconfigure.width == window->screenWidth &&
          event.xconfigure.height == window->screenHeight) {
        return false;
      }
      window->screenWidth = event.xconfigure.width;
      window->screenHeight = event.xconfigure.height;
      int width = Logical(window->screenWidth);
      int height = Logical(window->screenHeight);
      window->width = width;
      window->height = height;
      ResizeBuffers(window);
      Send(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
      // The size message may have destroyed the window.
      if ((window = RecordOf(handle)) == nullptr) return false;
      if (window->classStyle & (CS_HREDRAW | CS_VREDRAW)) Invalidate(window, true);
      return false;
    }
    case UnmapNotify:  // the window manager minimised the window
      if (!window->shown || window->minimized) return false;
      window->minimized = true;
      Send(handle, WM_SIZE, SIZE_MINIMIZED, 0);
      return false;
    case MapNotify:
      if (!window->minimized) return false;
      window->minimized = false;
      Send(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(window->width, window->height));
      if ((window = RecordOf(handle)) != nullptr) Invalidate(window, true);
      return false;
    case DestroyNotify:  // another client destroyed the window: it ends as Win32's would
      if (event.xdestroywindow.window == window->xid && !window->destroying) {
        EndWindow(window, true);
      }
      return false;
    case ClientMessage:
      if (static_cast<Atom>(event.xclient.data.l[0]) != Atoms.wmDeleteWindow) return false;
      message->message = WM_CLOSE;
      return true;
    case MotionNotify:
      message->message = WM_MOUSEMOVE;
      message->lParam = LatestPointerPosition(event.xmotion);
      return true;
    case ButtonPress:
    case ButtonRelease: {
      static constexpr UINT kButtonMessages[3][2] = {{WM_LBUTTONDOWN, WM_LBUTTONUP},
                                                     {WM_MBUTTONDOWN, WM_MBUTTONUP},
                                                     {WM_RBUTTONDOWN, WM_RBUTTONUP}};
      bool press = event.type == ButtonPress;
      unsigned button = event.xbutton.button;
      if (button >= Button1 && button <= Button3) {
        message->message = kButtonMessages[button - Button1][press ? 0 : 1];
      } else if (press && (button == Button4 || button == Button5)) {
        message->message = WM_MOUSEWHEEL;
        message->wParam =
            static_cast<WPARAM>(static_cast<DWORD>(button == Button4 ? 120 : -120) << 16);
      } else {
        return false;
      }
      message->lParam = MAKELPARAM(Logical(event.xbutton.x), Logical(event.xbutton.y));
      return true;
    }
    case KeyPress:
    case KeyRelease: {
      XKeyEvent key = event.xkey;
      message->wParam = VirtualKeyOf(XLookupKeysym(&key, 0));
      if (message->wParam == 0) return false;
      message->message = event.type == KeyPress ? WM_KEYDOWN : WM_KEYUP;
      // Repeat count 1 and the scan code; a release has the previous-state and transition bits.
      DWORD flags = event.type == KeyPress ? 0 : 0xC0000000u;
      message->lParam = static_cast<LPARAM>(flags | (((key.keycode - 8) & 0xFF) << 16) | 1);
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
  for (const WindowSlot& slot : slots) {
    const WindowRecord* window = slot.record;
    if (window != nullptr && window->shown && !window->minimized && window->needsPaint) {
      return window->handle;
    }
  }
  return nullptr;
}

// Waits, at most kMapWait, for the X server to report the window mapped.
void WaitForMap(Display* display, Window xid) {
  auto isMapOf = [](Display*, XEvent* e, XPointer arg) -> Bool {
    return e->type == MapNotify && e->xmap.window == *reinterpret_cast<Window*>(arg);
  };
  auto deadline = std::chrono::steady_clock::now() + kMapWait;
  XEvent event;
  while (!XCheckIfEvent(display, &event, isMapOf, reinterpret_cast<XPointer>(&xid))) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left.count()) + 1);
  }
}

// The first free slot; kMaxWindows when every slot holds a window.
std::size_t FreeSlot() {
  std::size_t slot = 0;
  while (slot < kMaxWindows && slots[slot].record != nullptr) ++slot;
  return slot;
}

}  // namespace

HICON LoadIconA(HINSTANCE, LPCSTR name) {
  return reinterpret_cast<HICON>(const_cast<char*>(name));
}

HANDLE LoadImageA(HINSTANCE, LPCSTR name, UINT type, int cx, int, UINT) {
  if (type != IMAGE_ICON || name != MAKEINTRESOURCEA(1) || kProgramIconCount == 0) return nullptr;
  const ProgramIcon* chosen = &kProgramIcons[kProgramIconCount - 1];
  for (int i = kProgramIconCount - 1; i >= 0; --i) {
    if (kProgramIcons[i].size >= cx) chosen = &kProgramIcons[i];
  }
  return const_cast<ProgramIcon*>(chosen);
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXICON:
    case SM_CYICON:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    default:
      return 0;
  }
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Send(window, message, wParam, lParam);
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
  return reinterpret_cast<HCURSOR>(const_cast<char*>(name));
}

ATOM GbkRegisterClass(const WNDCLASSA* description) {
  if (description == nullptr || description->lpszClassName == nullptr ||
      description->lpfnWndProc == nullptr) {
    return 0;
  }
  if (!classes.emplace(description->lpszClassName, *description).second) return 0;
  return static_cast<ATOM>(0xC000 + classes.size());
}

HWND GbkCreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                       int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                       void* param) {
  auto windowClass = classes.find(className != nullptr ? className : "");
  if (windowClass == classes.end()) return nullptr;
  std::size_t slot = FreeSlot();
  if (slot == kMaxWindows) {
    lastError = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  if (x == CW_USEDEFAULT) x = kDefaultX;
  if (y == CW_USEDEFAULT) y = kDefaultY;
  if (width == CW_USEDEFAULT) width = kDefaultWidth;
  if (height == CW_USEDEFAULT) height = kDefaultHeight;

  Display* display = WindowDisplay();
  const int scale = ScreenScale();
  const char* title = windowName != nullptr ? windowName : "";
  Window xid = CreateTopLevelWindow(
      display, {x * scale, y * scale, std::max(width, 1) * scale, std::max(height, 1) * scale,
                ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                    ButtonPressMask | ButtonReleaseMask | PointerMotionMask | FocusChangeMask,
                GbkToUtf8(title, std::strlen(title)), windowClass->first.c_str(), false});

  WindowRecord* window = new WindowRecord{};
  window->handle = HandleOf(slot, slots[slot].generation);
  window->xid = xid;
  window->procedure = windowClass->second.lpfnWndProc;
  window->classStyle = windowClass->second.style;
  window->width = width;
  window->height = height;
  window->screenWidth = std::max(width, 1) * scale;
  window->screenHeight = std::max(height, 1) * scale;
  window->windowSurface =
      cairo_xlib_surface_create(display, xid, DefaultVisual(display, DefaultScreen(display)),
                                window->screenWidth, window->screenHeight);
  ResizeBuffers(window);
  slots[slot].record = window;
  HWND handle = window->handle;

  CREATESTRUCTA create{
      param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
      windowName, className, exStyle};
  LPARAM createParam = reinterpret_cast<LPARAM>(&create);
  // The structures Win32 passes with these messages, filled as the window is: its size is the
  // client area's, without a frame of ours.
  MINMAXINFO sizes{};
  sizes.ptMaxSize = {width, height};
  sizes.ptMaxPosition = {x, y};
  sizes.ptMinTrackSize = {1, 1};
  sizes.ptMaxTrackSize = {kMaxWindowSide, kMaxWindowSide};
  Send(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&sizes));
  if (RecordOf(handle) != nullptr) {
    SetMinimumSize(display, xid, std::max<int>(sizes.ptMinTrackSize.x, 1) * scale,
                   std::max<int>(sizes.ptMinTrackSize.y, 1) * scale);
  }
  if (!Send(handle, WM_NCCREATE, 0, createParam)) {
    DestroyWindow(handle);
    return nullptr;
  }
  RECT proposed{x, y, x + width, y + height};  // with FALSE, Win32 passes the window's rectangle
  Send(handle, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&proposed));
  if (Send(handle, WM_CREATE, 0, createParam) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  Send(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
  Send(handle, WM_MOVE, 0, MAKELPARAM(x, y));
  return RecordOf(handle) != nullptr ? handle : nullptr;
}

BOOL ShowWindow(HWND handle, int) {
  WindowRecord* window = RecordOf(handle);
  if (window == nullptr) return FALSE;
  if (window->shown) return TRUE;
  Send(handle, WM_SHOWWINDOW, TRUE, 0);
  if ((window = RecordOf(handle)) == nullptr) return FALSE;
  Display* display = WindowDisplay();
  {
    VanishingWindowRequests onWindow(display);
    XMapWindow(display, window->xid);
  }
  WaitForMap(display, window->xid);
  window->shown = true;
  Send(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(window->width, window->height));
  if ((window = RecordOf(handle)) != nullptr) Invalidate(window, true);
  return FALSE;
}

BOOL UpdateWindow(HWND handle) {
  WindowRecord* window = RecordOf(handle);
  if (window == nullptr) return FALSE;
  if (window->needsPaint && window->shown) Send(handle, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL InvalidateRect(HWND handle, const RECT*, BOOL erase) {
  WindowRecord* window = RecordOf(handle);
  if (window == nullptr) return FALSE;
  Invalidate(window, erase != FALSE);
  return TRUE;
}

void DragAcceptFiles(HWND handle, BOOL accept) {
  WindowRecord* window = RecordOf(handle);
  if (window == nullptr) return;
  VanishingWindowRequests onWindow(WindowDisplay());
  if (accept) {
    AcceptDrops(WindowDisplay(), window->xid);
  } else {
    XDeleteProperty(WindowDisplay(), window->xid, XInternAtom(WindowDisplay(), "XdndAware", False));
  }
  XFlush(WindowDisplay());
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD) {
  return rect != nullptr;
}

BOOL DestroyWindow(HWND handle) {
  WindowRecord* window = RecordOf(handle);
  if (window == nullptr || window->destroying) return FALSE;
  EndWindow(window, false);
  return TRUE;
}
BOOL GbkSetWindowText(HWND handle, LPCSTR text) {
  return RecordOf(handle) != nullptr &&
         Send(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : ""));
}

BOOL GetClientRect(HWND handle, RECT* rect) {
  WindowRecord* window = RecordOf(handle);
  if (window == nullptr || rect == nullptr) return FALSE;
  *rect = RECT{0, 0, window->width, window->height};
  return TRUE;
}

DWORD GetLastError() {
  return lastError;
}

void SetLastError(DWORD error) {
  lastError = error;
}

void PostQuitMessage(int exitCode) {
  quitPosted = true;
  quitCode = exitCode;
}

BOOL GbkGetMessage(MSG* message, HWND, UINT, UINT) {
  Display* display = WindowDisplay();
  for (;;) {
    if (quitPosted) {
      quitPosted = false;
      *message = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(quitCode), 0, 0, {0, 0}};
      return FALSE;
    }
    if (XPending(display) == 0) {
      if (HWND window = WindowNeedingPaint()) {
        *message = MSG{window, WM_PAINT, 0, 0, 0, {0, 0}};
        return TRUE;
      }
    }
    XEvent event;
    XNextEvent(display, &event);
    if (TranslateXEvent(event, message)) return TRUE;
  }
}

BOOL TranslateMessage(const MSG*) {
  return FALSE;
}

LRESULT GbkDispatchMessage(const MSG* message) {
  if (message == nullptr || message->hwnd == nullptr) return 0;
  return Send(message->hwnd, message->message, message->wParam, message->lParam);
}

LRESULT GbkDefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      return TRUE;
    case WM_SETTEXT: {
      WindowRecord* record = RecordOf(window);
      const char* text = reinterpret_cast<const char*>(lParam);
      if (record == nullptr || text == nullptr) return FALSE;
      VanishingWindowRequests onWindow(WindowDisplay());
      SetWindowTitle(WindowDisplay(), record->xid, GbkToUtf8(text, std::strlen(text)));
      XFlush(WindowDisplay());
      return TRUE;
    }
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SETICON: {
      WindowRecord* record = RecordOf(window);
      if (record == nullptr || wParam > ICON_BIG) return 0;
      const ProgramIcon* previous = record->icons[wParam];
      record->icons[wParam] = reinterpret_cast<const ProgramIcon*>(lParam);
      SetWindowIcons(record);
      return reinterpret_cast<LRESULT>(previous);
    }
    case WM_ERASEBKGND:
      return 0;  // no class brush: the paint draws the whole client area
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

Canvas& PaintCanvas(HDC dc) {
  return *dc->target;
}

HDC BeginPaint(HWND handle, PAINTSTRUCT* paint) {
  WindowRecord* window = RecordOf(handle);
  if (window == nullptr || paint == nullptr) return nullptr;
  *paint = PAINTSTRUCT{};
  HDC dc = &window->paintDC;
  dc->target->ResetState();
  bool erase = window->needsErase;
  window->needsPaint = false;
  window->needsErase = false;
  paint->hdc = dc;
  paint->fErase = erase && Send(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
  // The erase message may have resized or destroyed the window.
  if ((window = RecordOf(handle)) == nullptr) return nullptr;
  paint->hdc = &window->paintDC;
  paint->rcPaint = RECT{0, 0, window->width, window->height};
  return paint->hdc;
}

BOOL EndPaint(HWND handle, const PAINTSTRUCT*) {
  WindowRecord* window = RecordOf(handle);
  if (window == nullptr) return FALSE;
  // A chart without its texts is said once: the window has no other way to tell.
  static bool textFailureSaid = false;
  if (!textFailureSaid && !TextDrawingFailure().empty()) {
    textFailureSaid = true;
    std::fprintf(stderr, "trackchart: cannot draw the texts (%s): the chart shows without them\n",
                 TextDrawingFailure().c_str());
  }
  VanishingWindowRequests onWindow(WindowDisplay());
  cairo_t* cr = cairo_create(window->windowSurface);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  int scale = ScreenScale();
  if (scale > 1) {
    // Screen pixels beyond a whole number of the program's pixels stay white.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
  }
  cairo_surface_t* kept = window->backBuffer->surface();
  cairo_set_source_surface(cr, kept, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  // The part the screen can show; the rest of the window keeps its white background.
  cairo_rectangle(cr, 0, 0, std::min(window->width, cairo_image_surface_get_width(kept)),
                  std::min(window->height, cairo_image_surface_get_height(kept)));
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(window->windowSurface);
  XFlush(WindowDisplay());
  return TRUE;
}
