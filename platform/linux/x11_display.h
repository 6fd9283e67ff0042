// X display connections and the top-level windows of the layer: the chart windows on one
// connection, each message box on a connection of its own.
#pragma once

#include <X11/Xlib.h>

#include <string>

// The atoms the layer uses, interned once when the first connection opens.
struct XAtoms {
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

// From now on, until told otherwise, X errors are expected and dropped: while the resources of
// a window another client destroyed are let go. The requests made so far are answered first.
void ExpectXErrors(Display* display, bool expected);

// A new connection to the display named by DISPLAY; nullptr when there is none.
Display* OpenDisplay();

// The same, for a window that cannot be without one: with no display the process says so on
// standard error and exits with status 1.
Display* OpenDisplayOrExit();

struct TopLevelWindow {
  int x;
  int y;
  int width;
  int height;
  long eventMask;
  std::string title;  // UTF-8
  const char* className;
  bool dialog;
};

// Sets the title the window manager shows for the window.
void SetWindowTitle(Display* display, Window window, const std::string& utf8);

// Creates a top-level window with a white background that the window manager places, titles
// and asks (WM_DELETE_WINDOW) instead of killing when its close button is pressed.
Window CreateTopLevelWindow(Display* display, const TopLevelWindow& description);

// Asks the window manager to keep the window at least width x height.
void SetMinimumSize(Display* display, Window window, int width, int height);
