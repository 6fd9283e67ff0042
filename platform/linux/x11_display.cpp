#include "platform/linux/x11_display.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/linux/text_font.h"

namespace {

std::deque<XEvent> deferredEvents;

}  // namespace

Display* XDisplayOrExit() {
  static Display* display = nullptr;
  if (display == nullptr) {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
      const char* name = std::getenv("DISPLAY");
      std::fprintf(stderr,
                   "trackchart: cannot open the X display \"%s\"; a window needs a running X "
                   "server (set DISPLAY)\n",
                   name != nullptr ? name : "");
      std::exit(1);
    }
  }
  return display;
}

void DeferXEvent(const XEvent& event) {
  deferredEvents.push_back(event);
}

bool TakeDeferredXEvent(XEvent* event) {
  if (deferredEvents.empty()) return false;
  *event = deferredEvents.front();
  deferredEvents.pop_front();
  return true;
}

void SetXWindowTitle(Display* display, Window window, const char* gbk) {
  char utf8[2048];
  std::size_t length = DecodeGbk(gbk, std::strlen(gbk), utf8, sizeof utf8);
  Atom utf8String = XInternAtom(display, "UTF8_STRING", False);
  for (const char* property : {"_NET_WM_NAME", "WM_NAME"}) {
    XChangeProperty(display, window, XInternAtom(display, property, False),
                    std::strcmp(property, "WM_NAME") == 0 ? XA_STRING : utf8String, 8,
                    PropModeReplace, reinterpret_cast<unsigned char*>(utf8),
                    static_cast<int>(length));
  }
}

Atom DeleteWindowAtom(Display* display) {
  static Atom atom = XInternAtom(display, "WM_DELETE_WINDOW", False);
  return atom;
}
