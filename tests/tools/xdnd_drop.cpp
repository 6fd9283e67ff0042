// A drag source of XDND version 5, for the tests: drops URIs on a window as a file manager does.
// usage: xdnd_drop [--incr] WINDOW_ID TYPE TEXT|@FILE
// Offers TEXT (or what FILE holds) as TYPE (text/uri-list for files), moves over the middle of the
// window, drops when the window accepts, and hands TEXT over when asked. Prints what the window
// answered: "finished 1" (the drop was taken), "finished 0" (it was not), or "refused" (the window
// would not take the type: the drag is left). Status 0 for an answer, 1 when none came in 10 s.
// With
// --incr the text is announced as sent in parts (INCR), as sources send long ones, and no part
// follows.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

Display* display;
Window source;
Window target;

Atom Intern(const char* name) {
  return XInternAtom(display, name, False);
}

void Send(const char* type, long l1, long l2, long l3, long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = display;
  event.xclient.window = target;
  event.xclient.message_type = Intern(type);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(source);
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(display, target, False, NoEventMask, &event);
  XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
  const bool incr = argc > 1 && std::strcmp(argv[1], "--incr") == 0;
  if (incr) {
    ++argv;
    --argc;
  }
  if (argc != 4) {
    std::fputs("usage: xdnd_drop [--incr] WINDOW_ID TYPE TEXT|@FILE\n", stderr);
    return 2;
  }
  display = XOpenDisplay(nullptr);
  if (display == nullptr) return 2;
  target = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  const Atom type = Intern(argv[2]);
  std::string text = argv[3];
  if (text[0] == '@') {
    std::ifstream file(text.substr(1), std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);

  Atom kind = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, target, Intern("XdndAware"), 0, 1, False, XA_ATOM, &kind, &format,
                         &count, &after, &data) != Success ||
      data == nullptr || count != 1 || *reinterpret_cast<long*>(data) < 5) {
    std::puts("not aware of XDND 5");
    return 1;
  }
  XFree(data);

  XSetSelectionOwner(display, Intern("XdndSelection"), source, CurrentTime);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, target, &attributes);
  int x = 0;
  int y = 0;
  Window child;
  XTranslateCoordinates(display, target, DefaultRootWindow(display), attributes.width / 2,
                        attributes.height / 2, &x, &y, &child);
  Send("XdndEnter", 5L << 24, static_cast<long>(type), 0, 0);
  Send("XdndPosition", 0, (static_cast<long>(x) << 16) | y, CurrentTime,
       static_cast<long>(Intern("XdndActionCopy")));

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (XPending(display) == 0) {
      pollfd wait{ConnectionNumber(display), POLLIN, 0};
      poll(&wait, 1, 100);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == SelectionRequest) {
      const XSelectionRequestEvent& request = event.xselectionrequest;
      XEvent answer{};
      answer.xselection.type = SelectionNotify;
      answer.xselection.requestor = request.requestor;
      answer.xselection.selection = request.selection;
      answer.xselection.target = request.target;
      answer.xselection.time = request.time;
      answer.xselection.property = None;
      if (request.target == type && incr) {
        const long size = static_cast<long>(text.size());
        XChangeProperty(display, request.requestor, request.property, Intern("INCR"), 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&size), 1);
        answer.xselection.property = request.property;
      } else if (request.target == type) {
        XChangeProperty(display, request.requestor, request.property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
        answer.xselection.property = request.property;
      }
      XSendEvent(display, request.requestor, False, NoEventMask, &answer);
      XFlush(display);
    } else if (event.type == ClientMessage) {
      const XClientMessageEvent& message = event.xclient;
      if (message.message_type == Intern("XdndStatus")) {
        if ((message.data.l[1] & 1) == 0) {
          Send("XdndLeave", 0, 0, 0, 0);
          std::puts("refused");
          return 0;
        }
        Send("XdndDrop", 0, CurrentTime, 0, 0);
      } else if (message.message_type == Intern("XdndFinished")) {
        std::printf("finished %ld\n", message.data.l[1] & 1);
        return 0;
      }
    }
  }
  std::puts("no answer");
  return 1;
}
