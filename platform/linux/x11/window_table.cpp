// Window classes and windows of our layer on X11, and their handles. Messages reach the window
// procedure the way Win32 delivers them: creation messages before GbkCreateWindowEx returns, a
// size message on showing. Window handles work as Win32's do: a slot and a generation, so that a
// handle of a destroyed window never names a later one, and every call with such a handle fails
// with ERROR_INVALID_WINDOW_HANDLE. Each window's paint buffer is here too: BeginPaint and
// EndPaint.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/linux/raster/text_font.h"
#include "platform/linux/x11/window_record.h"
#include "platform/linux/x11/x11_display.h"
#include "platform/linux/x11/xdnd.h"

namespace {

constexpr int kDefaultX = 0;
constexpr int kDefaultY = 0;
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;
constexpr LONG kMaxWindowSide = 32767;  // as X sizes go
// How long showing a window waits for the X server to map it before it goes on regardless.
constexpr std::chrono::milliseconds kMapWait{2000};

std::map<std::string, WNDCLASSA> classes;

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

LRESULT Send(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* window = RecordOf(handle);
  if (window == nullptr) return 0;
  return window->procedure(handle, message, wParam, lParam);
}

void Invalidate(WindowRecord* window, bool erase) {
  window->needsPaint = true;
  window->needsErase = window->needsErase || erase;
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
  // A default position is the window manager's to choose, as Windows chooses it.
  const bool placed = x != CW_USEDEFAULT && y != CW_USEDEFAULT;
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
                GbkToUtf8(title, std::strlen(title)), windowClass->first.c_str(), false, placed});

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

LONG_PTR GetWindowLongPtrA(HWND handle, int index) {
  WindowRecord* window = RecordOf(handle);
  return window != nullptr && index == GWLP_USERDATA ? window->userData : 0;
}

LONG_PTR SetWindowLongPtrA(HWND handle, int index, LONG_PTR value) {
  WindowRecord* window = RecordOf(handle);
  if (window == nullptr || index != GWLP_USERDATA) return 0;
  const LONG_PTR before = window->userData;
  window->userData = value;
  return before;
}

BOOL DestroyWindow(HWND handle) {
  WindowRecord* window = RecordOf(handle);
  if (window == nullptr || window->destroying) return FALSE;
  EndWindow(window, false);
  return TRUE;
}
BOOL GbkSetWindowText(HWND handle, LPCSTR text) {
  return GbkSetWindowTextWithLead(handle, "", text);
}

BOOL GbkSetWindowTextWithLead(HWND handle, const char* utf8Lead, LPCSTR text) {
  WindowRecord* record = RecordOf(handle);
  if (record == nullptr) return FALSE;
  // The new title goes through the window procedure as WM_SETTEXT, its GBK text in lParam; the
  // default handling puts the lead before it in what the window manager shows.
  record->titleLead = utf8Lead != nullptr ? utf8Lead : "";
  return Send(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : ""));
}

DWORD GetLastError() {
  return lastError;
}

void SetLastError(DWORD error) {
  lastError = error;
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
      SetWindowTitle(WindowDisplay(), record->xid,
                     record->titleLead + GbkToUtf8(text, std::strlen(text)));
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

// The paint buffer of each window. A window keeps the part of its client area that the screen
// can show in an image of its own, which the paint draws on and EndPaint puts on the screen, at
// the screen's scale.
namespace {

// The part of the client area that the screen can show: from its top left corner, at most the
// screen's size in the program's pixels. Only that much is kept and painted; the chart is drawn
// into it with the coordinates of the whole client area, so its pixels are those of a picture
// of the whole.
int VisibleSide(int side, int screenSide) {
  const int scale = ScreenScale();
  return std::max(1, std::min(side, (screenSide + scale - 1) / scale));
}

}  // namespace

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
  ForgetTextDrawingFailure();  // what the next paint fails is its own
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
  // The back buffer's pixels as cairo's RGB24, whose layout they have; none, and the window
  // stays as it is, where the image could not be had.
  const RasterPixels pixels = window->backBuffer->pixels();
  if (pixels.data != nullptr) {
    cairo_surface_t* kept = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels.data), CAIRO_FORMAT_RGB24,
        static_cast<int>(pixels.width), static_cast<int>(pixels.height),
        static_cast<int>(pixels.stride * 4));
    cairo_set_source_surface(cr, kept, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    // The part the screen can show; the rest of the window keeps its white background.
    cairo_rectangle(cr, 0, 0, std::min<std::int64_t>(window->width, pixels.width),
                    std::min<std::int64_t>(window->height, pixels.height));
    cairo_fill(cr);
    cairo_surface_destroy(kept);
  }
  cairo_destroy(cr);
  cairo_surface_flush(window->windowSurface);
  XFlush(WindowDisplay());
  return TRUE;
}
