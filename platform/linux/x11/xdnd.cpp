#include "platform/linux/x11/xdnd.h"

#include "platform/linux/x11/x11_display.h"

#include "platform/open_walk.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr long kVersion = 5;

struct DndAtoms {
  Atom aware, enter, position, status, leave, drop, finished, selection, actionCopy, typeList,
      uriList, property, incr;
};

const DndAtoms& Dnd(Display* display) {
  static DndAtoms atoms{};
  if (atoms.aware == None) {
    const char* names[] = {
        "XdndAware",     "XdndEnter",       "XdndPosition",  "XdndStatus",     "XdndLeave",
        "XdndDrop",      "XdndFinished",    "XdndSelection", "XdndActionCopy", "XdndTypeList",
        "text/uri-list", "TRACKCHART_DROP", "INCR"};
    Atom got[13];
    XInternAtoms(display, const_cast<char**>(names), 13, False, got);
    atoms = {got[0], got[1], got[2], got[3],  got[4],  got[5], got[6],
             got[7], got[8], got[9], got[10], got[11], got[12]};
  }
  return atoms;
}

// The drop under way: its source, and whether it offers a list of URIs.
struct Session {
  Window source = None;
  bool offersUris = false;
  bool dropping = false;
} session;

void SendToSource(Display* display, Window source, Window target, Atom type, long l1, long l2,
                  long l3, long l4) {
  XEvent reply{};
  reply.xclient.type = ClientMessage;
  reply.xclient.display = display;
  reply.xclient.window = source;
  reply.xclient.message_type = type;
  reply.xclient.format = 32;
  reply.xclient.data.l[0] = static_cast<long>(target);
  reply.xclient.data.l[1] = l1;
  reply.xclient.data.l[2] = l2;
  reply.xclient.data.l[3] = l3;
  reply.xclient.data.l[4] = l4;
  VanishingWindowRequests onSource(display);  // the source may have gone
  XSendEvent(display, source, False, NoEventMask, &reply);
  XFlush(display);
}

// Tells the source whether the drop was taken; the drop under way, if any, is over.
void Finish(Display* display, Window source, Window target, bool accepted) {
  const DndAtoms& atoms = Dnd(display);
  SendToSource(display, source, target, atoms.finished, accepted ? 1 : 0,
               accepted ? static_cast<long>(atoms.actionCopy) : 0, 0, 0);
  if (session.source == source) session = Session{};
}

// Whether the source offers text/uri-list: among the three types of its enter message, or in
// its XdndTypeList when it offers more.
bool OffersUris(Display* display, const XClientMessageEvent& enter) {
  const DndAtoms& atoms = Dnd(display);
  if ((enter.data.l[1] & 1) == 0) {
    for (int i = 2; i <= 4; ++i) {
      if (static_cast<Atom>(enter.data.l[i]) == atoms.uriList) return true;
    }
    return false;
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  VanishingWindowRequests onSource(display);
  if (XGetWindowProperty(display, static_cast<Window>(enter.data.l[0]), atoms.typeList, 0, 1024,
                         False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    const Atom* types = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && format == 32; ++i)
      found = found || types[i] == atoms.uriList;
  }
  if (data != nullptr) XFree(data);
  return found;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The most of a list of URIs that is read: a million files of 60 bytes.
constexpr unsigned long kMaxListBytes = 64ul << 20;

// The list of URIs the source put in the window's property, read in pieces of 4 MiB, and the
// property deleted; false, with why in *problem, when it is not a list that can be read here: a
// list sent in parts (INCR), or one longer than kMaxListBytes.
bool ReadUriList(Display* display, Window window, Atom property, std::string* list,
                 std::string* problem) {
  constexpr long kPieceLongs = 1 << 20;  // 4 MiB
  long offset = 0;
  for (;;) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool read =
        XGetWindowProperty(display, window, property, offset, kPieceLongs, False, AnyPropertyType,
                           &type, &format, &count, &after, &data) == Success;
    const Atom incr = Dnd(display).incr;
    if (read && type == incr) {
      *problem = "its list of files came in parts (INCR), which is not read: drop fewer files";
    } else if (read && data != nullptr && format == 8) {
      list->append(reinterpret_cast<const char*>(data), count);
      if (list->size() + after > kMaxListBytes) {
        *problem = "its list of files is longer than 64 MiB: drop fewer files";
      }
    }
    if (data != nullptr) XFree(data);
    if (!read || type == incr || format != 8 || after == 0 || !problem->empty()) break;
    offset += static_cast<long>(count / 4);
  }
  XDeleteProperty(display, window, property);
  if (!problem->empty()) list->clear();
  return problem->empty();
}

// The drop's URIs, one a line, each line ended by CR LF (or LF); '#' starts a comment.
HDROP__* DropOf(const std::string& list) {
  HDROP__* drop = new HDROP__{};
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t end = list.find('\n', at);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string file = FileOfUri(line);
    if (!file.empty()) {
      drop->files.push_back(file);
    } else if (drop->other.empty()) {
      drop->other = line;
    }
  }
  return drop;
}

}  // namespace

std::string FileOfUri(const std::string& uri) {
  if (uri.compare(0, 5, "file:") != 0) return "";
  std::string rest = uri.substr(5);
  if (rest.compare(0, 2, "//") == 0) {
    std::size_t slash = rest.find('/', 2);
    if (slash == std::string::npos) return "";
    std::string host = rest.substr(2, slash - 2);
    char here[256] = "";
    gethostname(here, sizeof here - 1);
    if (!host.empty() && host != "localhost" && host != here) return "";
    rest = rest.substr(slash);
  }
  if (rest.empty() || rest[0] != '/') return "";
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 &&
        HexValue(rest[i + 2]) >= 0) {
      path += static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  if (path.find('\0') != std::string::npos) return "";
  return path;
}

void AcceptDrops(Display* display, Window window) {
  const long version = kVersion;
  XChangeProperty(display, window, Dnd(display).aware, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&version), 1);
}

HDROP__* TakeDropEvent(Display* display, Window window, const XEvent& event, bool* handled) {
  const DndAtoms& atoms = Dnd(display);
  *handled = false;
  if (event.type == SelectionNotify) {
    const XSelectionEvent& notice = event.xselection;
    if (notice.requestor != window || notice.selection != atoms.selection || !session.dropping) {
      return nullptr;
    }
    *handled = true;
    if (notice.property == None) {
      Finish(display, session.source, window, false);
      return nullptr;
    }
    std::string list;
    std::string problem;
    HDROP__* drop = nullptr;
    if (ReadUriList(display, window, notice.property, &list, &problem)) {
      drop = DropOf(list);
    } else {
      // Named by the window, as a drop of no file it can take.
      drop = new HDROP__{};
      drop->other = problem;
    }
    // A drop without a file the window can open is the window's to name: it answers it, as
    // every other, once it has looked (DragFinish).
    drop->display = display;
    drop->target = window;
    drop->source = session.source;
    session = Session{};
    return drop;
  }
  if (event.type != ClientMessage || event.xclient.window != window) return nullptr;
  const XClientMessageEvent& message = event.xclient;
  const Atom type = message.message_type;
  if (type == atoms.enter) {
    *handled = true;
    session = Session{};
    if ((message.data.l[1] >> 24) > kVersion) return nullptr;  // a protocol we do not know
    session.source = static_cast<Window>(message.data.l[0]);
    session.offersUris = OffersUris(display, message);
  } else if (type == atoms.position) {
    *handled = true;
    if (session.source != static_cast<Window>(message.data.l[0])) {
      // A drag whose enter the window never took (a message box was up): refused, so that its
      // source does not wait.
      SendToSource(display, static_cast<Window>(message.data.l[0]), window, atoms.status, 0, 0, 0,
                   0);
      return nullptr;
    }
    // Anywhere in the window, for a copy; no rectangle to spare the source further positions.
    SendToSource(display, session.source, window, atoms.status, session.offersUris ? 1 : 0, 0, 0,
                 session.offersUris ? static_cast<long>(atoms.actionCopy) : 0);
  } else if (type == atoms.leave) {
    *handled = true;
    session = Session{};
  } else if (type == atoms.drop) {
    *handled = true;
    if (session.source != static_cast<Window>(message.data.l[0])) return nullptr;
    if (!session.offersUris) {
      // Refused at every position already; a source that drops anyway is told so at once.
      Finish(display, session.source, window, false);
      return nullptr;
    }
    session.dropping = true;
    XConvertSelection(display, atoms.selection, atoms.uriList, atoms.property, window,
                      static_cast<Time>(message.data.l[2]));
    XFlush(display);
  }
  return nullptr;
}

void RefuseWaitingDrops(Display* display) {
  const DndAtoms& atoms = Dnd(display);
  // The source last named, so that a drag is named once, not at every position.
  static Window named = None;
  XEventsQueued(display, QueuedAfterReading);
  XEvent event;
  auto isDrag = [](Display*, XEvent* event, XPointer atoms) -> Bool {
    const DndAtoms& dnd = *reinterpret_cast<const DndAtoms*>(atoms);
    const Atom type = event->xclient.message_type;
    return event->type == ClientMessage &&
           (type == dnd.enter || type == dnd.position || type == dnd.drop || type == dnd.leave);
  };
  while (XCheckIfEvent(display, &event, isDrag,
                       reinterpret_cast<XPointer>(const_cast<DndAtoms*>(&atoms)))) {
    const XClientMessageEvent& message = event.xclient;
    const Window source = static_cast<Window>(message.data.l[0]);
    if (message.message_type == atoms.position) {
      SendToSource(display, source, message.window, atoms.status, 0, 0, 0, 0);
    } else if (message.message_type == atoms.drop) {
      SendToSource(display, source, message.window, atoms.finished, 0, 0, 0, 0);
    } else {
      continue;  // an enter or a leave asks for no answer
    }
    if (source != named) {
      named = source;
      std::fprintf(stderr,
                   "trackchart: a drop while a message is shown is refused: close the message "
                   "and drop again\n");
    }
  }
}

void DragFinish(HDROP drop) {
  if (drop == nullptr) return;
  if (drop->display != nullptr) Finish(drop->display, drop->source, drop->target, drop->taken);
  delete drop;
}

bool TakeDroppedFiles(WPARAM dropParameter, std::vector<std::string>* names, std::string* other) {
  HDROP drop = reinterpret_cast<HDROP>(dropParameter);
  names->clear();
  other->clear();
  if (drop == nullptr) return false;
  *names = drop->files;
  *other = drop->other;
  return !names->empty();
}

void FinishDrop(WPARAM dropParameter, bool taken) {
  HDROP drop = reinterpret_cast<HDROP>(dropParameter);
  if (drop != nullptr) drop->taken = taken;
  DragFinish(drop);
}
