#include "chart/main_window.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "chart/client_area.h"
#include "chart/load_message.h"
#include "chart/trace_output.h"
#include "platform/open_walk.h"
#include "platform/tool_files.h"
#include "track/day_count.h"
#include "track/moving_time.h"
#include "track/speed_bands.h"
#include "track/track_metrics.h"
#include "track/track_pipeline.h"

namespace {

// The class name and the message box texts look odd, but other programs find the window and
// its reports by them: they stay byte for byte.
constexpr char kClassName[] = "SineWave";
// "轨迹的 速度-时间 曲线" (the track's speed-time curve) in GBK, then the credit.
constexpr char kCaption[] =
    "\xB9\xEC\xBC\xA3\xB5\xC4 \xCB\xD9\xB6\xC8-\xCA\xB1\xBC\xE4 \xC7\xFA\xCF\xDF"
    " made by the trackchart developers";

constexpr int kUsageStatus = 2;
// The program's icon among its resources.
constexpr int kIconResource = 1;

// Windows shows it in a box of its own width, a row for each line; a terminal, 64 characters
// wide at least.
constexpr char kUsage[] =
    "usage: trackchart [--no-trace] [--walk-gap HOURS] [--] [TRACK]\n"
    "       trackchart --help | --version\n"
    "Shows the speed of every segment of a GPS track against the\n"
    "hours since its first fix, with the hours spent in seven speed\n"
    "bands and the average speed. TRACK is a GPX or TCX file or an\n"
    "OziExplorer track point file (.plt); without it, plt.plt in the\n"
    "working directory is read, or, when there is none, the system's\n"
    "file chooser asks for one. A track dropped on the window is\n"
    "shown from then on. The file is read again for every window\n"
    "message, so the chart follows it as it changes.\n"
    "A walk ends where two fixes lie 8 hours apart or more (or\n"
    "--walk-gap HOURS; 0 never ends one); Page Down and Page Up (or\n"
    "the arrows) show the next and the previous walk of a file.\n"
    "Every load writes a trace of the file to standard output;\n"
    "--no-trace writes none. -- ends the options.\n";

// Hours as h:mm, rounded to the minute; empty for hours that are no duration to tell.
std::string HoursAndMinutes(double hours) {
  if (!(hours >= 0 && hours < 1e9)) return "";
  const long long minutes = std::llround(hours * 60);
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", minutes / 60, minutes % 60);
  return text;
}

constexpr char kDot[] = " \xC2\xB7 ";  // a middle dot between blanks, UTF-8

// What the title tells of the walk, each part after a middle dot: the file's name, the local
// date and time of its first fix, its kilometres and its duration as h:mm with the time moving
// beside it, as far as there are fixes to tell them and they are numbers; then what is to be
// known of the load in parentheses: a track cut at the table's limit (with the fixes charted
// and those read of its file), a file read only to the byte bound, XML that ends early, time
// that runs backwards.
std::string WalkTitle(const ShownWalk& walk, const TrackLoad& load) {
  const std::string& path = walk.path;
  const std::size_t slash = path.find_last_of(kFolderSeparators);
  std::string title = slash == std::string::npos ? path : path.substr(slash + 1);
  const Track& track = *walk.track;
  const TrackWalk shown = ShownTrackWalk(walk);
  const int n = shown.count;
  char part[96];
  if (track.walkCount > 1) {
    std::snprintf(part, sizeof part, "%swalk %d of %d", kDot, walk.walkIndex + 1, track.walkCount);
    title += part;
  }
  std::int64_t seconds = 0;
  LocalDate local{};
  if (n > 0 && UnixSecondsOfDays(track.table[shown.first].dateDays, &seconds) &&
      LocalDateOf(seconds, &local)) {
    std::snprintf(part, sizeof part, "%s%04d-%02d-%02d %02d:%02d", kDot, local.year, local.month,
                  local.day, local.hour, local.minute);
    title += part;
  }
  if (n > 0) {
    const double km = TrackTotalKm(track, shown);
    if (std::isfinite(km)) {
      std::snprintf(part, sizeof part, "%s%.2f km", kDot, km);
      title += part;
    }
    const std::string duration = HoursAndMinutes(TrackTotalHours(track, shown));
    const std::string moving = HoursAndMinutes(MovingTimeOfWalk(track, shown).hours);
    if (!duration.empty()) title += kDot + duration;
    if (!duration.empty() && !moving.empty()) title += " (moving " + moving + ")";
  }
  std::vector<std::string> notes;
  const long long mib = static_cast<long long>(kMaxTrackBytes >> 20);
  if (load.limitReached) {
    std::snprintf(part, sizeof part, "first %d of %lld fixes", load.count,
                  static_cast<long long>(load.fixesInFile));
    notes.push_back(part);
  }
  if (load.byteLimitReached) {
    if (load.limitReached) {
      std::snprintf(part, sizeof part, "in its first %lld MiB", mib);
      notes.back() += ' ' + std::string(part);
    } else {
      std::snprintf(part, sizeof part, "%d fixes in its first %lld MiB", load.count, mib);
      notes.push_back(part);
    }
  }
  if (load.endsEarly) notes.push_back(EndsEarlyNote(load));
  const std::string leftOut = PointsLeftOutNote(load);
  if (!leftOut.empty()) notes.push_back(leftOut);
  if (track.loneFixesLeftOut > 0) notes.push_back(LoneFixesNote(track));
  const int backwards = FirstFixBackInTime(track, shown);
  if (backwards > 0) notes.push_back(TimeRunsBackwardsNote(backwards));
  for (std::size_t i = 0; i < notes.size(); ++i) {
    title += (i == 0 ? " (" : "; ") + notes[i] + (i + 1 == notes.size() ? ")" : "");
  }
  return title + kDot;
}

// The title: the walk (WalkTitle), then the caption, set only when the window shows another
// load; before a walk is shown, the caption alone. The window procedure comes back here from
// the title change's own message, which then finds the title as wanted. What a new load left
// out of its file, and XML that ends early, are said on standard error as the title changes.
void KeepCaptionTrue(HWND window, UINT message, ShownWalk& walk, const TrackLoad& load) {
  ShownTitle& titleShown = walk.title;
  if (message == WM_NCCREATE) titleShown = {true, 0, 0, {}};  // the default handling's caption
  if (message == WM_NCDESTROY || message == WM_DESTROY) titleShown.shown = false;
  if (!titleShown.shown || !walk.walkShown ||
      (titleShown.version == load.version && titleShown.path == walk.path &&
       titleShown.walk == walk.walkIndex)) {
    return;
  }
  // Another walk of the same load was said already.
  const bool newLoad = titleShown.version != load.version || titleShown.path != walk.path;
  titleShown.version = load.version;
  titleShown.path = walk.path;
  titleShown.walk = walk.walkIndex;
  if (IsTrack(load) && newLoad) {
    if (load.endsEarly) {
      std::fprintf(stderr, "trackchart: %s: %s\n", walk.path.c_str(), EndsEarlyNote(load).c_str());
    }
    for (const std::string& note : LeftOutNotes(*walk.track)) {
      std::fprintf(stderr, "trackchart: %s: %s\n", walk.path.c_str(), note.c_str());
    }
  }
  GbkSetWindowTextWithLead(window, WalkTitle(walk, load).c_str(), kCaption);
}

// The picture follows the file: a load that read another track than the one on the screen has
// the whole client area painted again, erased first. Repeated loads of the same bytes leave the
// version, and so the window, alone.
void KeepPictureTrue(HWND window, UINT message, ShownWalk& walk, const TrackLoad& load) {
  std::uint64_t& paintedVersion = walk.paintedVersion;
  if (message == WM_NCCREATE || message == WM_DESTROY || message == WM_NCDESTROY) {
    paintedVersion = 0;  // a window that has not been painted yet, or no window
  } else if (message == WM_PAINT) {
    paintedVersion = load.version;
    walk.paintedWalk = walk.walkIndex;
  } else if (paintedVersion != 0 &&
             (load.version != paintedVersion || walk.paintedWalk != walk.walkIndex)) {
    paintedVersion = load.version;  // invalidated once for each new track, or walk shown
    walk.paintedWalk = walk.walkIndex;
    InvalidateRect(window, nullptr, TRUE);
  }
}

struct WindowOptions {
  bool help = false;
  bool version = false;
  bool noTrace = false;
  double walkGapHours = kDefaultWalkGapHours;
  std::string track;    // the argument that is no option; empty when there is none
  std::string problem;  // what is wrong with the arguments; empty when nothing is
};

// The options and the track of the arguments; "--" ends the options. A second track and an
// unknown option are problems.
WindowOptions ReadArguments(const std::vector<std::string>& arguments) {
  WindowOptions options;
  bool ended = false;
  bool named = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!ended && argument == "--walk-gap") {
      if (i + 1 == arguments.size() ||
          !ParseWalkGap(arguments[i + 1].c_str(), &options.walkGapHours)) {
        if (options.problem.empty()) {
          options.problem = "--walk-gap needs a number of hours, 0 or more" +
                            (i + 1 < arguments.size() ? ": " + arguments[i + 1] : std::string());
        }
      }
      ++i;
    } else if (!ended && argument == "--") {
      ended = true;
    } else if (!ended && IsHelpSwitch(argument)) {
      options.help = true;
    } else if (!ended && argument == "--version") {
      options.version = true;
    } else if (!ended && argument == "--no-trace") {
      options.noTrace = true;
    } else if (!ended && argument.size() > 1 && argument[0] == '-') {
      if (options.problem.empty()) options.problem = "unknown option " + argument;
    } else if (named) {
      if (options.problem.empty()) {
        options.problem = "one track at a time: " + options.track + " and " + argument;
      }
    } else {
      options.track = argument;
      named = true;
    }
  }
  return options;
}

constexpr char kCannotOpen[] = "can't open plt";
constexpr char kBoxCaption[] = "fts";

// Names what a drop left on the screen as well, in the box, unless one is up already (a drop
// while the box is up is named on standard error alone).
void ShowDropProblems(HWND window, const std::string& lines) {
  static bool showing = false;
  if (showing) return;
  showing = true;
  GbkMessageBoxWithDetail(window, kCannotOpen, lines.c_str(), kBoxCaption, MB_OK);
  showing = false;
}

// A walk dropped on the window becomes its track, read as a message reads it: the load of the
// new track is returned. Of several files, the first that holds a track is taken. What is not
// taken (a drop of no file, files that hold no track, the files after the one taken) is named
// on standard error and in a box, and changes nothing: the current track is loaded again.
TrackLoad TakeDroppedTrack(HWND window, WPARAM drop, ShownWalk& walk, const TrackLoad& current) {
  std::vector<std::string> names;
  std::string other;
  if (!TakeDroppedFiles(drop, &names, &other)) {
    FinishDrop(drop, false);
    std::fprintf(stderr, "trackchart: the drop holds no file%s%s; the window keeps its track\n",
                 other.empty() ? "" : ": ", other.c_str());
    ShowDropProblems(window, "the drop holds no file" + (other.empty() ? "" : ": " + other) +
                                 "\nthe window keeps its walk");
    return current;
  }
  std::string taken;
  std::vector<std::string> refused;  // "NAME: REASON" of each file not taken
  // Each file is looked at first in a track of its own, without a trace: what the window does
  // not take leaves no trace, and the window's track stays as it is.
  TrackHolder examined;
  for (const std::string& name : names) {
    if (!taken.empty()) {
      refused.push_back(name + ": one walk at a time: not opened");
      continue;
    }
    if (examined == nullptr) {
      examined = NewTrack();
      SetTrackTraceStream(*examined, nullptr);
    }
    const TrackLoad load = LoadTrack(*examined, TrackFile(name.c_str()));
    if (load.status != kTrackLoaded) {
      refused.push_back(name + ": " + LoadProblem(load, name));
    } else if (walk.traces && StandardOutputIsFile(name)) {
      refused.push_back(name + ": standard output is this file: the trace would write into it");
    } else {
      taken = name;
    }
  }
  examined.reset();
  FinishDrop(drop, !taken.empty());
  if (!taken.empty()) {
    walk.path = taken;
    walk.walkIndex = 0;  // another file: its first walk
  }
  const TrackLoad load = RunTrackPipeline(*walk.track, TrackFile(walk.path.c_str()));
  if (refused.empty()) return load;
  const std::string outcome =
      taken.empty() ? "the window keeps its track" : "the window shows " + taken;
  std::string lines;
  for (const std::string& line : refused) {
    std::fprintf(stderr, "trackchart: %s; %s\n", line.c_str(), outcome.c_str());
    lines += line + "\n";
  }
  ShowDropProblems(window,
                   lines + (taken.empty() ? "the window keeps its walk" : "opened " + taken));
  return load;
}

// Says why there is no walk to show, once, on standard error and in the box, and ends the
// process with status 0, after what of the trace waits (when there is a trace). Messages sent
// while the box is up load the track again and fail again: they return quietly, and the first
// report ends the process once it is dismissed.
void ReportAndEnd(const std::string& reason, WaitingTrace* trace) {
  static bool reporting = false;
  if (reporting) return;
  reporting = true;
  std::fprintf(stderr, "trackchart: %s\n", reason.c_str());
  GbkMessageBoxWithDetail(nullptr, kCannotOpen, reason.c_str(), kBoxCaption, MB_OK);
  if (trace != nullptr) FinishTrace(*trace);
  std::exit(0);
}

// Reports a track file that cannot be opened, once, and ends the process with status 0: on
// standard error, and in the box "can't open plt", which names the file and the reason under
// its first line.
void ReportMissingTrack(ShownWalk& walk, const TrackLoad& load) {
  ReportAndEnd(walk.path + ": " + LoadProblem(load, walk.path), &walk.trace);
}

// No smaller than the texts need: below that, rows of the panel and captions would run into
// each other or out of the window.
LRESULT AnswerSizes(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = GbkDefWindowProc(window, message, wParam, lParam);
  const ClientMinimum smallest = SmallestClientArea();
  RECT frame{0, 0, smallest.width, smallest.height};
  AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
  MINMAXINFO* sizes = reinterpret_cast<MINMAXINFO*>(lParam);
  if (sizes != nullptr)
    sizes->ptMinTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
  return result;
}

// A load of fewer walks than the one shown shows its last.
void KeepWalkShown(ShownWalk& walk) {
  const int walks = walk.track->walkCount;
  if (walk.walkIndex >= walks) walk.walkIndex = walks > 0 ? walks - 1 : 0;
}

// Page Down and the right arrow show the next walk of the file, Page Up and the left arrow the
// one before; false for other keys. At either end the key does nothing.
bool TurnWalk(ShownWalk& walk, WPARAM key) {
  if (key == VK_NEXT || key == VK_RIGHT) {
    if (walk.walkIndex + 1 < walk.track->walkCount) ++walk.walkIndex;
    return true;
  }
  if (key == VK_PRIOR || key == VK_LEFT) {
    if (walk.walkIndex > 0) --walk.walkIndex;
    return true;
  }
  return false;
}

// The walk the window shows; nullptr before WM_NCCREATE handed it over.
ShownWalk* WalkOf(HWND window) {
  return reinterpret_cast<ShownWalk*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

}  // namespace

void PrepareShownWalk(ShownWalk& walk, const std::string& path, bool traces, double walkGapHours) {
  walk.path = path;
  walk.traces = traces;
  SetWalkGap(*walk.track, walkGapHours);
  // Every message loads the track again: a load of the same bytes repeats the one before.
  KeepTrackLoads(*walk.track, true);
  if (traces) {
    SetTrackTraceWriter(*walk.track, WriteTraceWithoutWaiting, &walk.trace);
  } else {
    SetTrackTraceStream(*walk.track, nullptr);
  }
}

TrackWalk ShownTrackWalk(const ShownWalk& walk) {
  const Track& track = *walk.track;
  if (walk.walkIndex < 0 || walk.walkIndex >= track.walkCount) return FirstEntries(0);
  return WalkOfTrack(track, walk.walkIndex);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE && lParam != 0) {
    const CREATESTRUCTA* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  ShownWalk* const shown = WalkOf(window);
  if (shown == nullptr) {
    // Before WM_NCCREATE: the window has no walk yet, and only its sizes are asked for.
    if (message == WM_GETMINMAXINFO) return AnswerSizes(window, message, wParam, lParam);
    return GbkDefWindowProc(window, message, wParam, lParam);
  }
  ShownWalk& walk = *shown;
  // While the window is made and shown nothing of the walk is on the screen but the title the
  // first load set: the messages until its first paint take that load and read nothing.
  const bool takeLastLoad = walk.settingUp && walk.walkShown && walk.paintedVersion == 0 &&
                            message != WM_PAINT && message != WM_DROPFILES;
  TrackLoad load =
      takeLastLoad ? walk.lastLoad : RunTrackPipeline(*walk.track, TrackFile(walk.path.c_str()));
  // Only a regular file that holds a track is read: anything else (a FIFO, a device, XML, a
  // README) is as good as missing. A file without a fix is no walk to start with; once the
  // window shows one, it follows the file through such a state as an empty walk, as a logger
  // writes its file anew.
  if (IsTrack(load)) {
    walk.walkShown = true;
  } else if (load.status != kTrackNoFixes || !walk.walkShown) {
    ReportMissingTrack(walk, load);
  }
  KeepWalkShown(walk);
  // Messages sent from within this one (the title's own, while the window is made) take this
  // load, not the one before it.
  walk.lastLoad = load;
  LRESULT result = 0;
  switch (message) {
    case WM_KEYDOWN:
      if (!TurnWalk(walk, wParam)) result = GbkDefWindowProc(window, message, wParam, lParam);
      break;
    case WM_DROPFILES:
      load = TakeDroppedTrack(window, wParam, walk, load);
      KeepWalkShown(walk);
      walk.lastLoad = load;
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      break;
    case WM_GETMINMAXINFO:
      result = AnswerSizes(window, message, wParam, lParam);
      break;
    case WM_SIZE:
      walk.client.width = LOWORD(lParam);
      walk.client.height = HIWORD(lParam);
      break;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      if (HDC dc = BeginPaint(window, &paint)) {
        const TrackWalk shownWalk = ShownTrackWalk(walk);
        AccumulateSpeedBands(*walk.track, shownWalk);
        PaintClientArea(PaintCanvas(dc), walk.client.width, walk.client.height, *walk.track,
                        shownWalk);
      }
      EndPaint(window, &paint);
      break;
    }
    default:
      result = GbkDefWindowProc(window, message, wParam, lParam);
  }
  KeepCaptionTrue(window, message, walk, load);
  KeepPictureTrue(window, message, walk, load);
  walk.lastLoad = load;
  // The walk outlives the window only in WinMain's hands.
  if (message == WM_NCDESTROY) SetWindowLongPtrA(window, GWLP_USERDATA, 0);
  return result;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  const WindowOptions options = ReadArguments(WindowArguments());
  if (options.help) {
    ShowWindowUsage("trackchart", kUsage);
    return 0;
  }
  if (options.version) {
    ShowWindowUsage("trackchart", "trackchart " TRACKCHART_VERSION "\n");
    return 0;
  }
  if (!options.problem.empty()) {
    ShowWindowProblem("trackchart", (options.problem + "\n" + kUsage).c_str());
    return kUsageStatus;
  }
  std::string path = options.track.empty() ? kTrackFileName : options.track;
  if (options.track.empty()) {
    // Started from a menu or by a double click, in a folder without plt.plt: the system's own
    // chooser asks for a walk, which then is the track as if named on the command line.
    const TrackLoad probe = TryOpeningTrack(path.c_str());
    if (probe.status != kTrackLoaded) {
      std::string chosen;
      switch (ChooseTrackFile(&chosen)) {
        case kChooserChose:
          path = chosen;
          break;
        case kChooserMissing:
          ReportAndEnd("no walk named, and no file chooser to ask for one: install " + chosen,
                       nullptr);
          break;
        case kChooserFailed:
          ReportAndEnd("the file chooser failed: " + chosen, nullptr);
          break;
        case kChooserCancelled:
          // The walker chose not to open a walk: nothing to report.
          return 0;
      }
    }
  }
  // The trace written into the track would make every message read a longer file, for ever.
  if (!options.noTrace && StandardOutputIsFile(path)) {
    ShowWindowProblem("trackchart", ("standard output is " + path +
                                     ", the track the window shows: send the trace elsewhere, "
                                     "or give --no-trace\n")
                                        .c_str());
    return kUsageStatus;
  }
  // The window's one walk, for its whole life: too big for the stack.
  std::unique_ptr<ShownWalk> walk;
  try {
    walk = std::make_unique<ShownWalk>();
  } catch (const std::bad_alloc&) {
    ShowWindowProblem("trackchart", "not enough memory for the track");
    return 1;
  }
  PrepareShownWalk(*walk, path, !options.noTrace, options.walkGapHours);
  WNDCLASSA windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.lpszMenuName = nullptr;
  windowClass.lpszClassName = kClassName;
  if (!GbkRegisterClass(&windowClass)) {
    GbkMessageBox(nullptr, "Program requires Windows NT!", kClassName, MB_ICONERROR);
    return 0;
  }

  walk->settingUp = true;
  HWND window =
      GbkCreateWindowEx(0, kClassName, kCaption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, walk.get());
  if (window == nullptr) {
    // Without a window the message loop would wait for ever.
    unsigned long error = GetLastError();
    std::fprintf(stderr, "trackchart: cannot create the window (error %lu)\n", error);
    GbkMessageBox(nullptr, "Cannot create the window.", kClassName, MB_ICONERROR);
    FinishTrace(walk->trace);
    return 1;
  }
  // The window shows our own icon, big and small; the class keeps the system's application icon.
  const int iconSizes[][3] = {{static_cast<int>(ICON_BIG), SM_CXICON, SM_CYICON},
                              {static_cast<int>(ICON_SMALL), SM_CXSMICON, SM_CYSMICON}};
  for (const auto& size : iconSizes) {
    HANDLE icon = LoadImageA(instance, MAKEINTRESOURCEA(kIconResource), IMAGE_ICON,
                             GetSystemMetrics(size[1]), GetSystemMetrics(size[2]), LR_DEFAULTCOLOR);
    if (icon != nullptr) {
      SendMessageA(window, WM_SETICON, static_cast<WPARAM>(size[0]),
                   reinterpret_cast<LPARAM>(icon));
    }
  }
  DragAcceptFiles(window, TRUE);
  ShowWindow(window, showCommand);
  UpdateWindow(window);
  walk->settingUp = false;  // from here on every message reads the file

  MSG message;
  while (GbkGetMessage(&message, nullptr, 0, 0)) {
    TranslateMessage(&message);
    GbkDispatchMessage(&message);
  }
  FinishTrace(walk->trace);
  return static_cast<int>(message.wParam);
}
