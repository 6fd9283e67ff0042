// X display connections and the top-level windows of the layer: the chart windows on one
// connection, each message box on a connection of its own.
#pragma once

#include <X11/Xlib.h>

#include <string>

// The atoms the layer uses, interned once when the first connection opens.
struct XAtoms {
  Atom wmProtocols;
  Atom wmDeleteWindow;
  Atom wmState;
  Atom netWmName;
  Atom netWmWindowType;
  Atom netWmWindowTypeDialog;
  Atom utf8String;
  Atom netWmPid;
  Atom netWmIcon;
};
extern XAtoms Atoms;

// Whether the message is the window manager's WM_DELETE_WINDOW: of type WM_PROTOCOLS, whose first
// long names it. A message of any other type whose first long happens to be that atom is not.
bool IsDeleteWindow(const XClientMessageEvent& message);

// Requests made on a window that another client may have destroyed (ours, or the source of a
// drop): the errors of a vanished window (BadWindow, BadDrawable, BadPixmap, and those of the
// RENDER requests cairo makes for it) that they meet are dropped, as Win32 drops drawing on a
// window that is gone. With every error, for letting go of the resources of a window known to
// be gone. Errors arrive later than their requests: each carries its request's serial number,
// which tells whether the request was made within such a scope. Any other X error is named on
// standard error with its request, and the program goes on.
struct VanishingWindowRequests {
  explicit VanishingWindowRequests(Display* display, bool everyError = false);
  ~VanishingWindowRequests();
  VanishingWindowRequests(const VanishingWindowRequests&) = delete;
  VanishingWindowRequests& operator=(const VanishingWindowRequests&) = delete;
  Display* display;
  unsigned long first;  // the serial number of the first request made within
  bool everyError;
  const VanishingWindowRequests* outer;  // the scope this one is within, if any
};

// A new connection to the display named by DISPLAY; nullptr when there is none.
Display* OpenDisplay();

// The same, for a window that cannot be without one: with no display the process says so on
// standard error and exits with status 1.
Display* OpenDisplayOrExit();

// The connection of the chart windows, opened by the first one.
Display* WindowDisplay();
// The same, or nullptr while no chart window has opened it.
Display* OpenedWindowDisplay();

// The part of the default screen that windows may take: the window manager's work area, without
// its panels, or the whole screen where it names none.
struct ScreenArea {
  int x;
  int y;
  int width;
  int height;
};
ScreenArea WorkArea(Display* display);

// Screen pixels per pixel of the program: TRACKCHART_SCALE when set, a whole number from 1 to 8
// (anything else is said on standard error and gives 1), else the screen's density (the Xft.dpi
// resource, 96 without one) over 96, rounded; 1 below 2.
int ScreenScale();
// A position or size on the screen in the program's pixels.
int Logical(int screenPixels);

// Closes a connection that OpenDisplay opened, and forgets its scopes of requests.
void CloseDisplay(Display* display);

struct TopLevelWindow {
  int x;  // where the window goes when placed
  int y;
  int width;
  int height;
  long eventMask;
  std::string title;  // UTF-8
  const char* className;
  bool dialog;
  bool placed;  // the program asks for x and y; otherwise the window manager places it
};

// Sets the title the window manager shows for the window.
void SetWindowTitle(Display* display, Window window, const std::string& utf8);

// Creates a top-level window with a white background that the window manager places, titles
// and asks (WM_DELETE_WINDOW) instead of killing when its close button is pressed.
Window CreateTopLevelWindow(Display* display, const TopLevelWindow& description);

// Asks the window manager to keep the window at least width x height.
void SetMinimumSize(Display* display, Window window, int width, int height);
