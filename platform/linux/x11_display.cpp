#include "platform/linux/x11_display.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

XAtoms Atoms;

Display* OpenDisplayOrExit() {
  Display* display = OpenDisplay();
  if (display == nullptr) {
    const char* name = std::getenv("DISPLAY");
    std::fprintf(stderr,
                 "trackchart: cannot open the X display \"%s\"; a window needs a running X "
                 "server (set DISPLAY)\n",
                 name != nullptr ? name : "");
    std::exit(1);
  }
  return display;
}

namespace {

XErrorHandler defaultErrorHandler = nullptr;
bool errorsExpected = false;

// A window that another client destroyed makes the requests still under way for it fail: they
// are dropped, as Win32 drops drawing on a window that is gone. Drawing on it fails as a
// missing window or drawable, and what cairo made for the drawing then fails to be freed (a
// pixmap, or a picture of the RENDER extension, whose requests have codes from 128 on); so do
// the requests made while the resources of such a window are let go. Any other error is Xlib's
// to report.
int OnXError(Display* display, XErrorEvent* error) {
  constexpr int kFirstExtensionRequest = 128;
  bool windowGone = error->error_code == BadWindow || error->error_code == BadDrawable ||
                    error->error_code == BadPixmap || error->request_code >= kFirstExtensionRequest;
  if (errorsExpected || windowGone) return 0;
  return defaultErrorHandler(display, error);
}

}  // namespace

void ExpectXErrors(Display* display, bool expected) {
  XSync(display, False);  // the errors of the requests so far arrive under the old rule
  errorsExpected = expected;
}

Display* OpenDisplay() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  if (defaultErrorHandler == nullptr) defaultErrorHandler = XSetErrorHandler(OnXError);
  if (Atoms.wmDeleteWindow == None) {
    const char* names[] = {
        "WM_DELETE_WINDOW",           "WM_STATE",    "_NET_WM_NAME", "_NET_WM_WINDOW_TYPE",
        "_NET_WM_WINDOW_TYPE_DIALOG", "UTF8_STRING", "_NET_WM_PID",  "_NET_WM_ICON"};
    constexpr int kCount = sizeof names / sizeof names[0];
    Atom atoms[kCount];
    XInternAtoms(display, const_cast<char**>(names), kCount, False, atoms);
    Atoms = {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6], atoms[7]};
  }
  return display;
}

// WM_NAME and WM_ICON_NAME as compound text, which every window manager reads, and
// _NET_WM_NAME as UTF-8 for those that prefer it.
void SetWindowTitle(Display* display, Window window, const std::string& utf8) {
  char* list[] = {const_cast<char*>(utf8.c_str())};
  XTextProperty property;
  if (Xutf8TextListToTextProperty(display, list, 1, XCompoundTextStyle, &property) >= 0) {
    XSetWMName(display, window, &property);
    XSetWMIconName(display, window, &property);
    XFree(property.value);
  }
  XChangeProperty(display, window, Atoms.netWmName, Atoms.utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()),
                  static_cast<int>(utf8.size()));
}

Window CreateTopLevelWindow(Display* display, const TopLevelWindow& description) {
  int screen = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = WhitePixel(display, screen);
  attributes.event_mask = description.eventMask;
  Window window = XCreateWindow(
      display, RootWindow(display, screen), description.x, description.y,
      static_cast<unsigned>(description.width), static_cast<unsigned>(description.height), 0,
      CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
  SetWindowTitle(display, window, description.title);
  XClassHint hint;
  hint.res_name = const_cast<char*>("trackchart");
  hint.res_class = const_cast<char*>(description.className);
  XSetClassHint(display, window, &hint);
  XSizeHints sizeHints{};
  sizeHints.flags = PPosition | PSize;
  sizeHints.x = description.x;
  sizeHints.y = description.y;
  sizeHints.width = description.width;
  sizeHints.height = description.height;
  XSetWMNormalHints(display, window, &sizeHints);
  XSetWMProtocols(display, window, &Atoms.wmDeleteWindow, 1);
  // Which process on which machine the window belongs to, for tools that look for it.
  unsigned long pid = static_cast<unsigned long>(getpid());
  XChangeProperty(display, window, Atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  char host[256] = "";
  if (gethostname(host, sizeof host - 1) == 0) {
    char* hosts[] = {host};
    XTextProperty machine;
    if (XStringListToTextProperty(hosts, 1, &machine) != 0) {
      XSetWMClientMachine(display, window, &machine);
      XFree(machine.value);
    }
  }
  if (description.dialog) {
    XChangeProperty(display, window, Atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&Atoms.netWmWindowTypeDialog), 1);
  }
  return window;
}

void SetMinimumSize(Display* display, Window window, int width, int height) {
  XSizeHints hints{};
  long supplied = 0;
  XGetWMNormalHints(display, window, &hints, &supplied);
  hints.flags |= PMinSize;
  hints.min_width = width;
  hints.min_height = height;
  XSetWMNormalHints(display, window, &hints);
}
