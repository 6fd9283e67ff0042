// X events as Win32 messages, and the message loop: paint messages when the queue is empty and
// something is to be redrawn; the pointer moves waiting in the queue as one WM_MOUSEMOVE at the
// latest position; keys as virtual-key codes; focus changes; a size message on every resize, on
// minimising (SIZE_MINIMIZED, 0 x 0) and on restoring; WM_CLOSE for the close button; files
// dropped from other programs as WM_DROPFILES.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "platform/linux/x11/window_record.h"
#include "platform/linux/x11/x11_display.h"
#include "platform/linux/x11/xdnd.h"

namespace {

bool quitPosted = false;
int quitCode = 0;

// The virtual-key code of an X key symbol (as XLookupKeysym gives it for the unshifted key), 0
// for keys without one here.
WPARAM VirtualKeyOf(KeySym key) {
  if (key >= XK_a && key <= XK_z) return 'A' + (key - XK_a);
  if ((key >= XK_A && key <= XK_Z) || (key >= XK_0 && key <= XK_9)) return key;
  if (key >= XK_F1 && key <= XK_F24) return VK_F1 + (key - XK_F1);
  static constexpr KeySym kKeys[][2] = {
      {XK_Return, VK_RETURN},  {XK_KP_Enter, VK_RETURN}, {XK_Escape, VK_ESCAPE},
      {XK_Tab, VK_TAB},        {XK_BackSpace, VK_BACK},  {XK_space, VK_SPACE},
      {XK_Left, VK_LEFT},      {XK_Up, VK_UP},           {XK_Right, VK_RIGHT},
      {XK_Down, VK_DOWN},      {XK_Prior, VK_PRIOR},     {XK_Next, VK_NEXT},
      {XK_KP_Prior, VK_PRIOR}, {XK_KP_Next, VK_NEXT},    {XK_KP_Left, VK_LEFT},
      {XK_KP_Right, VK_RIGHT}};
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
      if (!IsDeleteWindow(event.xclient)) return false;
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

}  // namespace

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
