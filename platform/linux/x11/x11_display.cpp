/*
 * Opens X connections, creates and titles top-level windows, and works out the screen's usable
 * area and scale. Opening the first connection installs one process-wide error handler and fills
 * the shared atoms, which the window functions then rely on. The handler reports X errors without
 * ending the program, and drops those whose serial number falls within a VanishingWindowRequests
 * scope, whether still open or recently closed. The window layer's own connection is opened on
 * first use and then kept, and unless the scale is forced by the environment, working it out opens
 * that connection too.
 */
#include "platform/linux/x11/x11_display.h"

#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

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

// The serial numbers of the requests made within the latest scopes, [first, end): errors can
// arrive many requests later, and a few scopes stand between.
struct RequestRange {
  Display* display;
  unsigned long first;
  unsigned long end;
  bool everyError;
};
constexpr std::size_t kKeptRanges = 64;
// A ring: nextRange is the slot to overwrite, so the 65th closed scope replaces the oldest, and
// late errors from that one are reported again. Unused slots have a null display and match no
// error.
RequestRange ranges[kKeptRanges];
std::size_t nextRange = 0;
bool errorHandlerSet = false;
const VanishingWindowRequests* openScope = nullptr;  // errors can come while it is open

// Core requests have opcodes below 128. For an extension's request any error code counts, because
// extensions get their own error codes from the server at run time.
bool WindowGoneError(const XErrorEvent& error) {
  constexpr int kFirstExtensionRequest = 128;  // RENDER's, among others
  return error.error_code == BadWindow || error.error_code == BadDrawable ||
         error.error_code == BadPixmap || error.request_code >= kFirstExtensionRequest;
}

// Whether the error's request was made within a scope that drops it; serial numbers are
// compared as Xlib does, by their difference, so that they may wrap.
bool Dropped(const XErrorEvent& error) {
  for (const VanishingWindowRequests* scope = openScope; scope != nullptr; scope = scope->outer) {
    // An open scope has no end yet, so the next serial stands for it. With first 100 and next 105,
    // serial 103 gives 3 < 5 and matches; serial 99 wraps to a huge unsigned value and does not.
    if (scope->display == error.display &&
        error.serial - scope->first < NextRequest(scope->display) - scope->first &&
        (scope->everyError || WindowGoneError(error))) {
      return true;
    }
  }
  for (const RequestRange& range : ranges) {
    if (range.display != error.display || range.end == range.first) continue;
    if (error.serial - range.first < range.end - range.first &&
        (range.everyError || WindowGoneError(error))) {
      return true;
    }
  }
  return false;
}

// Returning lets the program go on, where Xlib's default handler would exit. A handler must not
// make requests on the display; the texts used here come from Xlib's local error database, not
// from the server.
int OnXError(Display* display, XErrorEvent* error) {
  if (Dropped(*error)) return 0;
  char text[160];
  XGetErrorText(display, error->error_code, text, sizeof text);
  char number[16];
  std::snprintf(number, sizeof number, "%d", error->request_code);
  char request[96];
  XGetErrorDatabaseText(display, "XRequest", number, "an extension's request", request,
                        sizeof request);
  std::fprintf(stderr, "trackchart: X error: %s, in %s (request %d.%d)\n", text, request,
               error->request_code, error->minor_code);
  return 0;
}

}  // namespace

// NextRequest is the serial the next request will carry, so the first request inside the scope is
// covered. Scopes form a stack through outer and must end in the reverse order of their making.
VanishingWindowRequests::VanishingWindowRequests(Display* display, bool everyError)
    : display(display), first(NextRequest(display)), everyError(everyError), outer(openScope) {
  openScope = this;
}

// There is no round trip to wait for errors; the range is remembered instead, so that OnXError can
// still recognise them later. The end is exclusive, and a scope that made no request takes no
// slot.
VanishingWindowRequests::~VanishingWindowRequests() {
  openScope = outer;
  const unsigned long end = NextRequest(display);
  if (end == first) return;
  ranges[nextRange] = {display, first, end, everyError};
  nextRange = (nextRange + 1) % kKeptRanges;
}

Display* OpenDisplay() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  if (!errorHandlerSet) {
    XSetErrorHandler(OnXError);
    errorHandlerSet = true;
  }
  // None marks the atoms as not yet fetched. The names must stay in the order of the fields of
  // XAtoms, since they are assigned by position.
  if (Atoms.wmDeleteWindow == None) {
    const char* names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW",    "WM_STATE",
                           "_NET_WM_NAME", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG",
                           "UTF8_STRING",  "_NET_WM_PID",         "_NET_WM_ICON"};
    constexpr int kCount = sizeof names / sizeof names[0];
    Atom atoms[kCount];
    XInternAtoms(display, const_cast<char**>(names), kCount, False, atoms);
    Atoms = {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4],
             atoms[5], atoms[6], atoms[7], atoms[8]};
  }
  return display;
}

bool IsDeleteWindow(const XClientMessageEvent& message) {
  return message.message_type == Atoms.wmProtocols && message.format == 32 &&
         static_cast<Atom>(message.data.l[0]) == Atoms.wmDeleteWindow;
}

void CloseDisplay(Display* display) {
  XCloseDisplay(display);
  // Cleared only after the close, which can still deliver pending errors. A later connection may
  // get the same address with serials starting anew, and stale ranges would then hide its errors.
  for (RequestRange& range : ranges) {
    if (range.display == display) range = {};
  }
}

// WM_NAME and WM_ICON_NAME as compound text, which every window manager reads, and
// _NET_WM_NAME as UTF-8 for those that prefer it.
void SetWindowTitle(Display* display, Window window, const std::string& utf8) {
  char* list[] = {const_cast<char*>(utf8.c_str())};
  XTextProperty property;
  // A positive result counts characters that could not be converted, and the property is still
  // usable; only a negative one is a failure.
  if (Xutf8TextListToTextProperty(display, list, 1, XCompoundTextStyle, &property) >= 0) {
    XSetWMName(display, window, &property);
    XSetWMIconName(display, window, &property);
    XFree(property.value);
  }
  XChangeProperty(display, window, Atoms.netWmName, Atoms.utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()),
                  static_cast<int>(utf8.size()));
}

// The window is returned unmapped, and its sizes are screen pixels, which must not be zero.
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
  // Without PPosition the window manager is free to place the window.
  sizeHints.flags = description.placed ? PPosition | PSize : PSize;
  sizeHints.x = description.x;
  sizeHints.y = description.y;
  sizeHints.width = description.width;
  sizeHints.height = description.height;
  XSetWMNormalHints(display, window, &sizeHints);
  // With this protocol a close request arrives as a message that IsDeleteWindow recognises;
  // without it the window manager may simply cut the connection.
  XSetWMProtocols(display, window, &Atoms.wmDeleteWindow, 1);
  // Which process on which machine the window belongs to, for tools that look for it.
  unsigned long pid = static_cast<unsigned long>(getpid());
  XChangeProperty(display, window, Atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  // The zeroed last byte keeps the name terminated even if gethostname cuts it short.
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

// The hints are read first and written back whole, so that the size and position flags set at
// creation survive.
void SetMinimumSize(Display* display, Window window, int width, int height) {
  XSizeHints hints{};
  long supplied = 0;
  XGetWMNormalHints(display, window, &hints, &supplied);
  hints.flags |= PMinSize;
  hints.min_width = width;
  hints.min_height = height;
  XSetWMNormalHints(display, window, &hints);
}

namespace {

Display* windowDisplay = nullptr;

}  // namespace

Display* WindowDisplay() {
  if (windowDisplay == nullptr) windowDisplay = OpenDisplayOrExit();
  return windowDisplay;
}

// Unlike WindowDisplay, this never opens a connection: it gives nullptr until one has been opened.
Display* OpenedWindowDisplay() {
  return windowDisplay;
}

ScreenArea WorkArea(Display* display) {
  const int screen = DefaultScreen(display);
  ScreenArea area{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
  // The window manager's work area of the current desktop (_NET_WORKAREA: x, y, width, height
  // for each desktop), where it says one.
  auto cardinals = [display](const char* name, long count, std::vector<long>* values) {
    Atom type = None;
    int format = 0;
    unsigned long got = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool read =
        XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False),
                           0, count, False, XA_CARDINAL, &type, &format, &got, &after,
                           &data) == Success &&
        data != nullptr && format == 32;
    if (read) {
      const long* longs = reinterpret_cast<const long*>(data);
      values->assign(longs, longs + got);
    }
    if (data != nullptr) XFree(data);
  };
  std::vector<long> desktop;
  cardinals("_NET_CURRENT_DESKTOP", 1, &desktop);
  // An absent or odd desktop number falls back to 0, and the bound keeps the next request small.
  // For desktop 2, 12 values are asked for and its area starts at index 8.
  const long current = desktop.size() == 1 && desktop[0] >= 0 && desktop[0] < 64 ? desktop[0] : 0;
  std::vector<long> areas;
  cardinals("_NET_WORKAREA", 4 * (current + 1), &areas);
  if (areas.size() >= static_cast<std::size_t>(4 * (current + 1))) {
    const long* at = areas.data() + 4 * current;
    // Only an area within the screen, of some size, is taken.
    if (at[0] >= 0 && at[1] >= 0 && at[2] >= 100 && at[3] >= 100 && at[0] + at[2] <= area.width &&
        at[1] + at[3] <= area.height) {
      area = {static_cast<int>(at[0]), static_cast<int>(at[1]), static_cast<int>(at[2]),
              static_cast<int>(at[3])};
    }
  }
  return area;
}

namespace {

constexpr double kUsualDpi = 96;
constexpr int kMaxScale = 8;

}  // namespace

// Worked out once, so later changes to the environment or the resources have no effect while the
// program runs.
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
        // The value's memory belongs to the database, so it is read before the database is
        // destroyed.
        dpi = std::atof(value.addr);
      }
      XrmDestroyDatabase(database);
    }
    // Rounded to the nearest whole scale: 120 dpi gives 1, 144 gives 2, and 960 gives 10, held to
    // 8. Text that is no number reads as 0 and gives 1.
    long n = std::lround(dpi / kUsualDpi);
    return n >= 2 ? static_cast<int>(std::min<long>(n, kMaxScale)) : 1;
  }();
  return scale;
}

// Rounds down on both sides of zero. At scale 2, 5 becomes 2, -1 becomes -1 and -3 becomes -2;
// plain division would turn -1 into 0, making it fall on the first pixel inside.
int Logical(int screenPixels) {
  int scale = ScreenScale();
  return screenPixels >= 0 ? screenPixels / scale : -((-screenPixels + scale - 1) / scale);
}
