// Files dropped on a window from another program, by XDND version 5 with text/uri-list.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

// What one drop brought: the local files it named, in order, or what it held instead.
struct HDROP__ {
  std::vector<std::string> files;
  std::string other;  // the first URI that names no local file, when there is no file; or
                      // why the list of files could not be read
  // Who waits for the answer: DragFinish tells the source whether the window took the drop.
  Display* display = nullptr;
  Window target = None;
  Window source = None;
  bool taken = false;
};

// Marks the window as a drop target (XdndAware, version 5).
void AcceptDrops(Display* display, Window window);

// Takes the XDND client messages and the selection notices for window: answers the source
// as the protocol asks, and returns a drop once its list of URIs has arrived, whether it names
// files or not (the caller names what it cannot take, answers it and frees it with DragFinish);
// nullptr for every other event, while a drop is under way, and for a drag that offers no list of
// URIs, which is refused at every position. *handled tells whether the event was one of the
// drop's.
HDROP__* TakeDropEvent(Display* display, Window window, const XEvent& event, bool* handled);

// Answers every drag that waits on display's queue for a window that cannot take it now (a
// message box is up): each position and each drop refused at once, so that no source waits for
// the box to close; each drag named once on standard error. Takes nothing else from the queue.
void RefuseWaitingDrops(Display* display);

// The local file a URI of text/uri-list names: file:///path or file://host/path of this
// machine, percent-decoded; empty for any other URI.
std::string FileOfUri(const std::string& uri);
