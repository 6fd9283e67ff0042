// The window procedure and the entry, against stand-ins for the window services that record
// what they are asked to do.
#include "chart/main_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/open_walk.h"
#include "platform/tool_files.h"
#include "recording_target.h"
#include "test_support.h"
#include "track/speed_bands.h"
#include "track/track.h"

namespace {

RecordingTarget paintTarget;
std::vector<std::string> events;
int quitCode = -1;
bool registrationFails = false;
bool creationFails = false;
int boxes = 0;
bool boxSendsAMessage = false;
HWND const kWindow = reinterpret_cast<HWND>(0x1234);
ChooserAnswer chooserAnswer = kChooserCancelled;
std::string chooserPath;
const LRESULT kDefaultResult = 77;
// The windows' user data (GWLP_USERDATA), as the stand-ins keep it.
std::map<HWND, LONG_PTR> userData;
// What runs in the message loop of WinMain, once, while its window lives.
std::function<void()> duringLoop;

// The walk the window shows now.
ShownWalk& Walk() {
  return *reinterpret_cast<ShownWalk*>(userData[kWindow]);
}

}  // namespace

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
  return index == GWLP_USERDATA ? userData[window] : 0;
}
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
  if (index != GWLP_USERDATA) return 0;
  const LONG_PTR before = userData[window];
  userData[window] = value;
  return before;
}

// A drop in these tests: what TakeDroppedFiles finds in it, files or what it held instead.
struct TestDrop {
  bool file;
  std::vector<std::string> names;
};
bool TakeDroppedFiles(WPARAM drop, std::vector<std::string>* names, std::string* other) {
  const TestDrop* held = reinterpret_cast<const TestDrop*>(drop);
  names->clear();
  other->clear();
  if (held->file) {
    *names = held->names;
  } else {
    *other = held->names.front();
  }
  return held->file;
}
void FinishDrop(WPARAM, bool taken) {
  events.push_back(taken ? "drop taken" : "drop refused");
}
void DragAcceptFiles(HWND, BOOL accept) {
  events.push_back(accept ? "accept drops" : "refuse drops");
}
ChooserAnswer ChooseTrackFile(std::string* path) {
  events.push_back("chooser");
  *path = chooserPath;
  return chooserAnswer;
}
HICON LoadIconA(HINSTANCE, LPCSTR) {
  return nullptr;
}
HCURSOR LoadCursorA(HINSTANCE, LPCSTR) {
  return nullptr;
}
ATOM GbkRegisterClass(const WNDCLASSA* description) {
  events.push_back(std::string("register ") + description->lpszClassName + " style " +
                   std::to_string(description->style));
  return registrationFails ? 0 : 1;
}
HWND GbkCreateWindowEx(DWORD, LPCSTR className, LPCSTR caption, DWORD style, int, int, int, int,
                       HWND, HMENU, HINSTANCE, void* param) {
  events.push_back(std::string("create ") + className + " " + caption + " " +
                   std::to_string(style));
  if (creationFails) return nullptr;
  // The window holds what it was created with, as its procedure keeps it at WM_NCCREATE.
  userData[kWindow] = reinterpret_cast<LONG_PTR>(param);
  return kWindow;
}
BOOL ShowWindow(HWND, int command) {
  events.push_back("show " + std::to_string(command));
  return FALSE;
}
HANDLE LoadImageA(HINSTANCE, LPCSTR name, UINT type, int cx, int cy, UINT) {
  events.push_back("load image " + std::to_string(reinterpret_cast<std::uintptr_t>(name)) +
                   " type " + std::to_string(type) + " " + std::to_string(cx) + "x" +
                   std::to_string(cy));
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(cx));
}
int GetSystemMetrics(int index) {
  return index == SM_CXICON || index == SM_CYICON ? 32 : 16;
}
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETICON) {
    events.push_back("set icon " + std::to_string(wParam) + " to " + std::to_string(lParam));
  }
  return MainWindowProc(window, message, wParam, lParam);
}
BOOL UpdateWindow(HWND) {
  events.push_back("update");
  return TRUE;
}
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD) {
  // A frame of 8 pixels and a title of 30, as a window manager might add.
  if (style != WS_OVERLAPPEDWINDOW || menu) return FALSE;
  *rect = RECT{rect->left - 8, rect->top - 38, rect->right + 8, rect->bottom + 8};
  return TRUE;
}
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  events.push_back(std::string(window == kWindow ? "invalidate" : "invalidate elsewhere") +
                   (rect == nullptr ? " all" : " part") + (erase ? ", erased" : ""));
  return TRUE;
}
BOOL GbkSetWindowTextWithLead(HWND window, const char* lead, LPCSTR text) {
  events.push_back(std::string("caption ") + lead + text);
  // As Win32 does, the new caption goes through the window procedure.
  return MainWindowProc(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}
BOOL GbkSetWindowText(HWND window, LPCSTR text) {
  return GbkSetWindowTextWithLead(window, "", text);
}
BOOL GbkGetMessage(MSG* message, HWND, UINT, UINT) {
  if (duringLoop) {
    const std::function<void()> run = std::move(duringLoop);
    duringLoop = nullptr;
    run();
  }
  *message = MSG{nullptr, WM_QUIT, 5, 0, 0, {0, 0}};
  return FALSE;
}
BOOL TranslateMessage(const MSG*) {
  return FALSE;
}
LRESULT GbkDispatchMessage(const MSG*) {
  return 0;
}
LRESULT GbkDefWindowProc(HWND, UINT message, WPARAM, LPARAM) {
  events.push_back("default " + std::to_string(message));
  return kDefaultResult;
}
DWORD GetLastError() {
  return 8;  // ERROR_NOT_ENOUGH_MEMORY
}
void PostQuitMessage(int code) {
  quitCode = code;
}
int GbkMessageBoxWithDetail(HWND, LPCSTR text, const char* detail, LPCSTR caption, UINT type) {
  ++boxes;
  std::fprintf(stderr, "box %d: %s / %s / %u\n", boxes, text, caption, type);
  if (detail[0] != '\0') std::fprintf(stderr, "box %d says: %s\n", boxes, detail);
  // A message sent to the window while the box is up loads the track again.
  if (boxSendsAMessage) MainWindowProc(kWindow, WM_PAINT, 0, 0);
  return IDOK;
}
int GbkMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  return GbkMessageBoxWithDetail(owner, text, "", caption, type);
}
// The stand-ins' device context: the recording target.
struct HDC__ {
  RecordingTarget* target;
};
namespace {
HDC__ paintContext{&paintTarget};
}  // namespace
Canvas& PaintCanvas(HDC dc) {
  return *dc->target;
}
HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  events.push_back(window == kWindow ? "begin paint" : "begin paint elsewhere");
  paint->hdc = &paintContext;
  return &paintContext;
}
BOOL EndPaint(HWND, const PAINTSTRUCT*) {
  events.push_back("end paint");
  return TRUE;
}

namespace {

// The entry, started with these arguments after the program's name; during runs in its message
// loop, while its window and walk live. The window the test made comes back afterwards.
int RunWinMain(std::vector<std::string> arguments, int showCommand,
               std::function<void()> during = {}) {
  SetWindowArguments(std::move(arguments));
  const LONG_PTR before = userData[kWindow];
  duringLoop = std::move(during);
  const int status = WinMain(nullptr, nullptr, nullptr, showCommand);
  duringLoop = nullptr;
  userData[kWindow] = before;
  return status;
}

class MainWindow : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    registrationFails = false;
    creationFails = false;
    boxes = 0;
    boxSendsAMessage = false;
    chooserAnswer = kChooserCancelled;
    chooserPath.clear();
    events.clear();
    paintTarget.calls.clear();
    quitCode = -1;
    Attach(kTrackFileName);
  }
  void TearDown() override {
    userData.clear();
    ScratchDirTest::TearDown();
  }
  // A window as WinMain makes it, showing path, not yet painted or captioned, its trace kept
  // off standard output.
  void Attach(const std::string& path) {
    walk_ = std::make_unique<ShownWalk>();
    PrepareShownWalk(*walk_, path, true);
    SetTrackTraceStream(*walk_->track, nullptr);
    userData[kWindow] = reinterpret_cast<LONG_PTR>(walk_.get());
  }
  std::unique_ptr<ShownWalk> walk_;
};

TEST_F(MainWindow, EveryMessageReloadsTheTrack) {
  WriteFile("plt.plt", PltFile({"40,116,0,0,40000", "40.04,116,0,0,40000.125"}));
  EXPECT_EQ(MainWindowProc(kWindow, WM_MOUSEMOVE, 0, 0), kDefaultResult);
  EXPECT_EQ(Walk().track->table[1].elapsedHours, 3);
  EXPECT_EQ(Walk().track->bandTotals[kBandHalfTo2], 3) << "4.4 km in 3 hours";
  WriteFile("plt.plt", PltFile({"40,116,0,0,40000", "40.02,116,0,0,40000.25", "1,1,0,0,40000.5"}));
  MainWindowProc(kWindow, 0x0400, 0, 0);  // any message at all
  EXPECT_EQ(Walk().track->table[1].elapsedHours, 6);
  EXPECT_EQ(Walk().track->table[2].elapsedHours, 12);
  EXPECT_EQ(Walk().track->bandTotals[kBandHalfTo2], 0);
  EXPECT_EQ(events, std::vector<std::string>({"default 512", "default 1024"}));
}

// While WinMain makes and shows the window, the messages before its first paint take the load
// of the first: the file is read once for them, and again for the paint, as for every message
// after it.
TEST_F(MainWindow, MessagesWhileTheWindowIsMadeTakeTheFirstLoad) {
  WriteFile("plt.plt", PltFile({"40,116,0,0,40000", "40.04,116,0,0,40000.125"}));
  Walk().settingUp = true;
  MainWindowProc(kWindow, WM_NCCREATE, 0, 0);
  EXPECT_EQ(Walk().track->table[1].elapsedHours, 3);
  WriteFile("plt.plt", PltFile({"40,116,0,0,40000", "40.02,116,0,0,40000.25"}));
  for (UINT message : {WM_CREATE, WM_SIZE, WM_SHOWWINDOW}) {
    MainWindowProc(kWindow, message, 0, 0);
    EXPECT_EQ(Walk().track->table[1].elapsedHours, 3) << "message " << message;
  }
  MainWindowProc(kWindow, WM_PAINT, 0, 0);
  EXPECT_EQ(Walk().track->table[1].elapsedHours, 6) << "the paint reads the file";
  WriteFile("plt.plt", PltFile({"40,116,0,0,40000", "40.02,116,0,0,40000.5"}));
  MainWindowProc(kWindow, WM_SIZE, 0, 0);
  EXPECT_EQ(Walk().track->table[1].elapsedHours, 12)
      << "after the first paint every message reads it";
}

// Once it shows a walk, the window follows its file through a state without fixes (a logger
// writing it anew) as an empty walk, without a box.
TEST_F(MainWindow, FollowsAFileEmptiedAfterItsWalk) {
  WriteFile("plt.plt", PltFile({"40,116,0,0,40000", "40.04,116,0,0,40000.125"}));
  MainWindowProc(kWindow, WM_MOUSEMOVE, 0, 0);
  for (const char* emptied : {"", "<?xml version=\"1.0\"?>\n<gpx><trk>"}) {
    WriteFile("plt.plt", emptied);
    EXPECT_EQ(MainWindowProc(kWindow, WM_MOUSEMOVE, 0, 0), kDefaultResult);
    EXPECT_EQ(boxes, 0) << emptied;
  }
  WriteFile("plt.plt", PltFile({"40,116,0,0,40000", "40.02,116,0,0,40000.25"}));
  MainWindowProc(kWindow, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(Walk().track->table[1].elapsedHours, 6);
}

TEST_F(MainWindow, SizeMessagesStoreTheClientSize) {
  WriteFile("plt.plt", PltFile({"40,116,0,0,40000"}));
  EXPECT_EQ(MainWindowProc(kWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480)), 0);
  EXPECT_EQ(Walk().client.width, 640);
  EXPECT_EQ(Walk().client.height, 480);
  MainWindowProc(kWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(65535, 40000));
  EXPECT_EQ(Walk().client.width, 65535) << "the low word is unsigned";
  EXPECT_EQ(Walk().client.height, 40000);
  EXPECT_TRUE(events.empty());
}

TEST_F(MainWindow, PaintDrawsTheChartThenThePanel) {
  WriteFile("plt.plt", PltFile({"40,116,0,0,40000", "40.01,116,0,0,40000.125"}));
  MainWindowProc(kWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(500, 300));
  EXPECT_EQ(MainWindowProc(kWindow, WM_PAINT, 0, 0), 0);
  EXPECT_EQ(events, std::vector<std::string>({"begin paint", "end paint"}));
  const std::vector<DrawCall>& calls = paintTarget.calls;
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0].kind, DrawCall::kFill);
  EXPECT_EQ(calls[0].points, (std::vector<CanvasPoint>{{0, 0}, {500, 300}}))
      << "the client area white at the stored size";
  EXPECT_EQ(calls[0].color, kCanvasWhite);
  EXPECT_EQ(calls[1].kind, DrawCall::kLine);
  EXPECT_EQ(calls[1].points[1], (CanvasPoint{40, 260})) << "the frame at the stored size";
  std::vector<DrawCall> curves = paintTarget.Of(DrawCall::kPolyline);
  ASSERT_EQ(curves.size(), 1u);
  ASSERT_EQ(curves[0].points.size(), 3u) << "a stretch of three hours is drawn level";
  EXPECT_EQ(curves[0].points[1].x, 40);
  EXPECT_EQ(curves[0].points[1].y, curves[0].points[2].y);
  EXPECT_EQ(curves[0].points[2].x, 420);
  // The panel comes last, in blue, ending with the speed unit.
  EXPECT_EQ(calls.back().text, "Km/h");
  EXPECT_EQ(calls.back().color, 0xFF0000u);
  EXPECT_EQ(calls.back().points[0], (CanvasPoint{461, 360}));
}

// The window is kept no smaller than its texts need, frame included.
TEST_F(MainWindow, AnswersTheSmallestSizeItsTextsNeed) {
  WriteFile("plt.plt", PltFile({"40,116,0,0,40000"}));
  MINMAXINFO sizes{};
  sizes.ptMinTrackSize = {1, 1};
  sizes.ptMaxTrackSize = {5000, 4000};
  EXPECT_EQ(MainWindowProc(kWindow, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&sizes)),
            kDefaultResult);
  EXPECT_EQ(sizes.ptMinTrackSize.x, 365 + 16);
  EXPECT_EQ(sizes.ptMinTrackSize.y, 416 + 46);
  EXPECT_EQ(sizes.ptMaxTrackSize.x, 5000) << "the rest stays as the default handling left it";
}

TEST_F(MainWindow, DestroyPostsTheQuitMessage) {
  WriteFile("plt.plt", PltFile({"40,116,0,0,40000"}));
  EXPECT_EQ(MainWindowProc(kWindow, WM_DESTROY, 0, 0), 0);
  EXPECT_EQ(quitCode, 0);
}

TEST_F(MainWindow, AMissingTrackIsReportedOnceAndEndsTheProcess) {
  // The stand-in box sends one more message while it is up; that load fails quietly.
  boxSendsAMessage = true;
  EXPECT_EXIT(MainWindowProc(kWindow, WM_CREATE, 0, 0), testing::ExitedWithCode(0),
              "^trackchart: plt.plt: cannot open: No such file or directory\n"
              "box 1: can't open plt / fts / 0\n"
              "box 1 says: plt.plt: cannot open: No such file or directory\n$");
}

// The box keeps its caption and first line, and names the file and the reason under it, as
// standard error does: a file that cannot be opened, no regular file, no track, GPX without
// times or with malformed XML, and other XML with the command that converts it.
TEST_F(MainWindow, TheBoxSaysWhy) {
  struct Case {
    const char* name;
    std::string file;  // empty: none; "fifo": a FIFO; "empty": a file of no bytes
    const char* reason;
  };
  const Case cases[] = {
      {"missing", "", "cannot open: No such file or directory"},
      {"a FIFO", "fifo", "not a regular file"},
      {"a README",
       "# Walks\n\nDrop a walk on the window.\n\n## Steps\n\n1. Open\n2. Drop\n3. Look\n",
       "not a track: most of its lines hold no latitude and longitude"},
      {"KML without a track", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<kml>\n</kml>\n",
       "a KML file without a track \\(gx:Track\\)"},
      {"another XML", "<?xml version=\"1.0\"?>\n<osm version=\"0.6\"/>\n",
       "XML that is no GPX or TCX \\(its root element is osm\\): where gpsbabel reads its "
       "format, convert it with gpsbabel -t -i FORMAT -f plt.plt -o gpx -F plt.gpx"},
      {"a FIT file that cannot be read",
       std::string("\x0E\x10\x8E\x08\x2A\x00\x00\x00.FIT\x5C\x3B", 14) + "\x05\n",
       "a data message of local type 5 without a definition at byte 14"},
      {"NMEA sentences",
       "$GPGGA,092750.000,5321.6802,N,00630.3372,W,1,8,1.03,61.7,M,55.2,M,,*76\n"
       "$GPRMC,092750.000,A,5321.6802,N,00630.3372,W,0.02,31.66,280511,,,A*43\n"
       "$GPGGA,092751.000,5321.6802,N,00630.3371,W,1,8,1.03,61.7,M,55.2,M,,*75\n"
       "$GPRMC,092751.000,A,5321.6802,N,00630.3371,W,0.06,31.66,280511,,,A*45\n"
       "$GPGGA,092752.000,5321.6802,N,00630.3370,W,1,8,1.03,61.7,M,55.2,M,,*74\n"
       "$GPRMC,092752.000,A,5321.6802,N,00630.3370,W,0.04,31.66,280511,,,A*42\n"
       "$GPGGA,092753.000,5321.6802,N,00630.3369,W,1,8,1.03,61.7,M,55.2,M,,*7A\n"
       "$GPRMC,092753.000,A,5321.6802,N,00630.3369,W,0.05,31.66,280511,,,A*4C\n",
       "NMEA sentences, not read here: convert them with gpsbabel -t -i nmea -f plt.plt -o gpx -F "
       "plt.gpx"},
      {"GPX without points", "<?xml version=\"1.0\"?>\n<gpx>\n</gpx>\n",
       "a GPX file without track points"},
      {"an empty file", "empty", "holds no fixes"},
      {"a header alone", PltFile({}), "holds no fixes"},
      {"a note of three lines", "Walk with Anna\nSunday\nbring water\n", "holds no fixes"},
      {"GPX that ends before its first point", "<gpx><trk><trkseg><trkpt lat=\"1\"",
       "holds no fixes"},
      {"GPX without times", "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk></gpx>",
       "a GPX track that has no times: its speeds cannot be known"},
      {"malformed GPX", "<gpx><trk>\n<trkseg></trk></gpx>",
       "XML that cannot be read \\(.*\\) at line 2, column [0-9]+"},
  };
  for (const Case& c : cases) {
    std::remove("plt.plt");
    if (c.file == "fifo") {
      ASSERT_EQ(mkfifo("plt.plt", 0644), 0);  // opening it would wait for a writer for ever
    } else if (c.file == "empty") {
      WriteFile("plt.plt", "");
    } else if (!c.file.empty()) {
      WriteFile("plt.plt", c.file);
    }
    const std::string reason = std::string("plt.plt: ") + c.reason;
    EXPECT_EXIT(MainWindowProc(kWindow, WM_CREATE, 0, 0), testing::ExitedWithCode(0),
                "^trackchart: " + reason +
                    "\nbox 1: can't open plt / fts / 0\nbox 1 says: " + reason + "\n$")
        << c.name;
  }
}

// Once painted, the window is painted again, whole and erased, when a message finds another
// track in the file than the one on the screen; the same bytes again change nothing.
TEST_F(MainWindow, ThePictureFollowsTheFile) {
  WriteFile("plt.plt", PltFile({"40,116,0,0,40000", "40.01,116,0,0,40000.125"}));
  MainWindowProc(kWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(500, 300));
  MainWindowProc(kWindow, WM_PAINT, 0, 0);
  events.clear();
  struct Step {
    const char* name;
    std::string file;  // empty: as it is
    UINT message;
    std::vector<std::string> events;
  };
  const std::string other = PltFile({"40,116,0,0,40000", "40.02,116,0,0,40000.125"});
  const Step steps[] = {
      {"the same file", "", WM_MOUSEMOVE, {"default 512"}},
      {"the same bytes written again",
       PltFile({"40,116,0,0,40000", "40.01,116,0,0,40000.125"}),
       WM_MOUSEMOVE,
       {"default 512"}},
      {"another track", other, WM_MOUSEMOVE, {"default 512", "invalidate all, erased"}},
      {"no second invalidation before the paint", "", WM_LBUTTONDOWN, {"default 513"}},
      {"the paint", "", WM_PAINT, {"begin paint", "end paint"}},
      {"after the paint", "", WM_MOUSEMOVE, {"default 512"}},
      {"a change found by the paint itself",
       PltFile({"1,2,0,0,3"}),
       WM_PAINT,
       {"begin paint", "end paint"}},
      {"a change seen while closing", other, WM_DESTROY, {}},
  };
  for (const Step& step : steps) {
    if (!step.file.empty()) WriteFile("plt.plt", step.file);
    events.clear();
    MainWindowProc(kWindow, step.message, 0, 0);
    EXPECT_EQ(events, step.events) << step.name;
  }
}

TEST_F(MainWindow, WinMainRegistersCreatesShowsAndLoops) {
  WriteFile("plt.plt", PltFile({"40,116,0,0,40000"}));
  EXPECT_EQ(RunWinMain({}, 3), 5) << "the quit message's code";
  const std::string caption =
      "\xB9\xEC\xBC\xA3\xB5\xC4 \xCB\xD9\xB6\xC8-\xCA\xB1\xBC\xE4 \xC7\xFA\xCF\xDF made by the "
      "trackchart developers";
  EXPECT_EQ(events, std::vector<std::string>(
                        {"register SineWave style 3", "create SineWave " + caption + " 13565952",
                         "load image 1 type 1 32x32", "set icon 1 to 32", "default 128",
                         "load image 1 type 1 16x16", "set icon 0 to 16", "default 128",
                         "accept drops", "show 3", "update"}));
}

TEST_F(MainWindow, TheCommandLineNamesTheTrackOrAsksForHelp) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunWinMain({"--help"}, 1), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind(
                "usage: trackchart [--no-trace] [--walk-gap HOURS] [--] [TRACK]\n", 0),
            0u);
  EXPECT_TRUE(events.empty()) << "no window for --help";

  // A track named on the command line, in quotes as Windows writes a path with blanks, is
  // read on every message instead of plt.plt.
  ASSERT_EQ(mkdir("my walks", 0755), 0);
  WriteFile("my walks/walk.plt", PltFile({"40,116,0,0,40000", "40,116.01,0,0,40000.25"}));
  EXPECT_EQ(RunWinMain({"my walks/walk.plt"}, 1,
                       [] {
                         EXPECT_EQ(MainWindowProc(kWindow, WM_MOUSEMOVE, 0, 0), kDefaultResult);
                         EXPECT_EQ(Walk().track->table[1].elapsedHours, 6);
                         EXPECT_EQ(Walk().track->table[1].longitudeDeg, 116.01);
                       }),
            5);
}

// With no track named and no plt.plt, the chooser asks for one: the track chosen is read from
// then on; without a choice the box follows and the program ends with status 0.
TEST_F(MainWindow, AsksTheChooserForATrackWhenThereIsNone) {
  WriteFile("chosen walk.plt", PltFile({"40,116,0,0,40000", "40,116.05,0,0,40000.25"}));
  chooserAnswer = kChooserChose;
  chooserPath = "chosen walk.plt";
  EXPECT_EQ(RunWinMain({}, 1,
                       [] {
                         MainWindowProc(kWindow, WM_MOUSEMOVE, 0, 0);
                         EXPECT_EQ(Walk().track->table[1].longitudeDeg, 116.05);
                       }),
            5);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0], "chooser") << "asked before the window is made";

  struct Case {
    ChooserAnswer answer;
    const char* said;
  };
  const Case cases[] = {
      {kChooserMissing,
       "^trackchart: no walk named, and no file chooser to ask for one: install zenity\n"
       "box 1: can't open plt / fts / 0\n"
       "box 1 says: no walk named, and no file chooser to ask for one: install zenity\n$"},
      {kChooserFailed,
       "^trackchart: the file chooser failed: zenity ended with status 5\n"
       "box 1: can't open plt / fts / 0\n"
       "box 1 says: the file chooser failed: zenity ended with status 5\n$"},
  };
  for (const Case& c : cases) {
    chooserAnswer = c.answer;
    chooserPath = c.answer == kChooserFailed ? "zenity ended with status 5" : "zenity";
    EXPECT_EXIT(RunWinMain({}, 1), testing::ExitedWithCode(0), c.said) << c.said;
  }
  // Cancelled, the walker chose not to open a walk: no box, status 0, nothing said.
  chooserAnswer = kChooserCancelled;
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunWinMain({}, 1), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(boxes, 0);
  // A track named on the command line that cannot be opened gets no chooser.
  chooserAnswer = kChooserChose;
  EXPECT_EXIT(RunWinMain({"missing.plt"}, 1, [] { MainWindowProc(kWindow, WM_CREATE, 0, 0); }),
              testing::ExitedWithCode(0), "^trackchart: missing.plt: cannot open");
}

// A walk dropped on the window is its track from then on, and the window is painted again; a
// drop of no file, or of a file that is no track, is named, refused to its source, and changes
// nothing.
TEST_F(MainWindow, ADroppedWalkBecomesTheTrack) {
  WriteFile("first.plt", PltFile({"40,116,0,0,40000", "40,116.01,0,0,40000.25"}));
  WriteFile("README.md", "# Walks\n\nDrop a walk on the window.\n\n1. Open\n2. Drop\n3. Look\n");
  WriteFile("dropped.plt", PltFile({"40,116,0,0,40000", "40,116.07,0,0,40000.25"}));
  WriteFile("walk.gpx", "<?xml version=\"1.0\"?>\n<gpx></gpx>\n");
  WriteFile("walk.kml", "<?xml version=\"1.0\"?>\n<kml></kml>\n");
  WriteFile("notes.md", "Walk with Anna\nSunday\nbring water\n");
  WriteFile("timed.gpx",
            "<gpx><trk><trkseg><trkpt lat=\"40\" lon=\"116\"><time>2009-07-06T00:00:00Z</time>"
            "</trkpt><trkpt lat=\"40\" lon=\"116.05\"><time>2009-07-06T06:00:00Z</time></trkpt>"
            "</trkseg></trk></gpx>\n");
  ASSERT_EQ(mkdir("folder.plt", 0755), 0);
  Attach("first.plt");
  MainWindowProc(kWindow, WM_PAINT, 0, 0);
  struct Case {
    TestDrop drop;
    double longitude;  // of the track read afterwards
    std::string said;  // on standard error, and in the box
    bool repainted;    // a refused file is looked at in a track of its own: the window's stays
    bool taken;        // as the source is told
  };
  // What a refused drop says on standard error, and in the box.
  auto refusal = [](const std::string& line, const std::string& outcome, const std::string& box) {
    return "trackchart: " + line + "; " + outcome +
           "\nbox 1: can't open plt / fts / 0\nbox 1 says: " + line + "\n" + box + "\n";
  };
  const std::string keeps = "the window keeps its track";
  const std::string readme =
      "README.md: not a track: most of its lines hold no latitude and longitude";
  const Case cases[] = {
      {{false, {"https://example.org/walk.plt"}},
       116.01,
       "trackchart: the drop holds no file: https://example.org/walk.plt; the window keeps its "
       "track\nbox 1: can't open plt / fts / 0\nbox 1 says: the drop holds no file: "
       "https://example.org/walk.plt\nthe window keeps its walk\n",
       false,
       false},
      {{true, {"folder.plt"}},
       116.01,
       refusal("folder.plt: not a regular file", keeps, "the window keeps its walk"),
       false,
       false},
      {{true, {"walk.gpx"}},
       116.01,
       refusal("walk.gpx: a GPX file without track points", keeps, "the window keeps its walk"),
       false,
       false},
      {{true, {"walk.kml"}},
       116.01,
       refusal("walk.kml: a KML file without a track (gx:Track)", keeps,
               "the window keeps its walk"),
       false,
       false},
      {{true, {"README.md"}},
       116.01,
       refusal(readme, keeps, "the window keeps its walk"),
       false,
       false},
      {{true, {"notes.md"}},
       116.01,
       refusal("notes.md: holds no fixes", keeps, "the window keeps its walk"),
       false,
       false},
      {{true, {"timed.gpx"}}, 116.05, "", true, true},
      {{true, {"dropped.plt"}}, 116.07, "", true, true},
      // Several at once: the first track among them is opened, the others named.
      {{true, {"README.md", "timed.gpx", "dropped.plt"}},
       116.05,
       "trackchart: " + readme + "; the window shows timed.gpx\n" +
           "trackchart: dropped.plt: one walk at a time: not opened; the window shows timed.gpx\n" +
           "box 1: can't open plt / fts / 0\nbox 1 says: " + readme +
           "\ndropped.plt: one walk at a time: not opened\nopened timed.gpx\n",
       true,
       true},
  };
  for (const Case& c : cases) {
    MainWindowProc(kWindow, WM_PAINT, 0, 0);
    events.clear();
    boxes = 0;
    testing::internal::CaptureStderr();
    MainWindowProc(kWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(&c.drop), 0);
    const std::string name = c.drop.names.front();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << name;
    EXPECT_EQ(Walk().track->table[1].longitudeDeg, c.longitude) << name;
    const bool repainted =
        std::find(events.begin(), events.end(), "invalidate all, erased") != events.end();
    EXPECT_EQ(repainted, c.repainted) << name;
    const int answers = static_cast<int>(std::count(events.begin(), events.end(), "drop taken") +
                                         std::count(events.begin(), events.end(), "drop refused"));
    EXPECT_EQ(answers, 1) << name;
    EXPECT_NE(std::find(events.begin(), events.end(), c.taken ? "drop taken" : "drop refused"),
              events.end())
        << name;
    MainWindowProc(kWindow, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(Walk().track->table[1].longitudeDeg, c.longitude) << name << ", the next message";
  }
}

// A dropped copy of the walk shown, the same bytes under another name, is what the window
// follows from then on: the title names it, though nothing else changes.
TEST_F(MainWindow, TheTitleNamesADroppedCopyOfTheSameBytes) {
  const std::string walk = PltFile({"40,116,0,0,40000", "40,116.01,0,0,40000.25"});
  WriteFile("first.plt", walk);
  WriteFile("copy.plt", walk);
  Attach("first.plt");
  MainWindowProc(kWindow, WM_NCCREATE, 0, 0);
  MainWindowProc(kWindow, WM_PAINT, 0, 0);
  auto titles = [] {
    std::vector<std::string> found;
    for (const std::string& event : events) {
      if (event.rfind("caption ", 0) == 0) found.push_back(event.substr(0, event.find(" · ")));
    }
    return found;
  };
  EXPECT_EQ(titles(), std::vector<std::string>{"caption first.plt"});
  events.clear();
  TestDrop drop{true, {"copy.plt"}};
  MainWindowProc(kWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(&drop), 0);
  MainWindowProc(kWindow, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(titles(), std::vector<std::string>{"caption copy.plt"});
  events.clear();
  MainWindowProc(kWindow, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(titles(), std::vector<std::string>{}) << "the title is set once";
}

TEST_F(MainWindow, ANamedTrackThatIsMissingIsNamedOnStandardError) {
  EXPECT_EXIT(
      RunWinMain({"missing.plt"}, 1, [] { MainWindowProc(kWindow, WM_CREATE, 0, 0); }),
      testing::ExitedWithCode(0),
      "^trackchart: missing.plt: cannot open: No such file or directory\nbox 1: can't open plt");
}

std::string ManyFixes(int count) {
  std::string text = PltFile({});
  for (int i = 0; i < count; ++i) text += "40,116,0,0," + std::to_string(40000 + i) + "\r\n";
  return text;
}

const std::string kCaptionBytes =
    "\xB9\xEC\xBC\xA3\xB5\xC4 \xCB\xD9\xB6\xC8-\xCA\xB1\xBC\xE4 \xC7\xFA\xCF\xDF made by the "
    "trackchart developers";

// The title starts with the walk: the file, the local date and time of its first fix, its
// kilometres and its duration with the time moving, whatever the name's characters (names in the
// file system's UTF-8 stay whole), what is to be known of it in parentheses, then the caption.
TEST_F(MainWindow, TheTitleNamesTheWalk) {
  setenv("TZ", "UTC0", 1);
  // Two fixes an hour apart, 0.006 degree north: 0.67 km; then a stop of an hour.
  const std::string walk = PltFile({"40,116,0,0,40000.375", "40.006,116,0,0,40000.41666666667",
                                    "40.006,116,0,0,40000.45833333333"});
  for (const char* name :
       {"morning walk.plt", "\xE6\x95\xA3\xE6\xAD\xA5.plt", "\xF0\x9F\x9A\xB6 walk.plt"}) {
    WriteFile(name, walk);
    Attach(name);
    events.clear();
    MainWindowProc(kWindow, WM_NCCREATE, 0, 0);
    const std::string title = std::string("caption ") + name +
                              " \xC2\xB7 2009-07-06 09:00 \xC2\xB7 0.67 km \xC2\xB7 2:00 (moving "
                              "1:00) \xC2\xB7 " +
                              kCaptionBytes;
    EXPECT_NE(std::find(events.begin(), events.end(), title), events.end()) << name;
    events.clear();
    MainWindowProc(kWindow, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(events, std::vector<std::string>({"default 512"})) << name << ": set once";
    MainWindowProc(kWindow, WM_NCDESTROY, 0, 0);
  }
  // Time that runs backwards is told, with the figures as they come.
  WriteFile("plt.plt", PltFile({"40,116,0,0,40000.375", "40.006,116,0,0,40000.41666666667",
                                "40.006,116,0,0,40000.25"}));
  Attach(kTrackFileName);
  events.clear();
  MainWindowProc(kWindow, WM_NCCREATE, 0, 0);
  const std::string title =
      "caption plt.plt \xC2\xB7 2009-07-06 09:00 \xC2\xB7 0.67 km (time runs backwards at fix 3) "
      "\xC2\xB7 " +
      kCaptionBytes;
  EXPECT_NE(std::find(events.begin(), events.end(), title), events.end())
      << (events.size() > 1 ? events[1] : "");
  MainWindowProc(kWindow, WM_NCDESTROY, 0, 0);
  unsetenv("TZ");
}

// A track cut at the table's limit is named in the title, with the fixes charted and in its file,
// only while it is cut.
TEST_F(MainWindow, TheTitleNamesACutTrack) {
  setenv("TZ", "UTC0", 1);
  // The walk of ManyFixes: a day a fix, from 2009-07-06, at one place.
  auto walk = [](int hours, const std::string& note) {
    return "caption plt.plt \xC2\xB7 2009-07-06 00:00 \xC2\xB7 0.00 km \xC2\xB7 " +
           std::to_string(hours) + ":00 (moving 0:00)" + note + " \xC2\xB7 " + kCaptionBytes;
  };
  const int full = 99999 * 24;
  const std::string setText = "default " + std::to_string(WM_SETTEXT);
  WriteFile("plt.plt", ManyFixes(100000));
  events.clear();
  MainWindowProc(kWindow, WM_NCCREATE, 0, 0);
  MainWindowProc(kWindow, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(events,
            std::vector<std::string>({"default 129", walk(full, ""), setText, "default 512"}))
      << "100000 fixes: not cut";

  events.clear();
  WriteFile("plt.plt", ManyFixes(100075));
  MainWindowProc(kWindow, WM_MOUSEMOVE, 0, 0);
  MainWindowProc(kWindow, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(events,
            std::vector<std::string>({"default 512", walk(full, " (first 100000 of 100075 fixes)"),
                                      setText, "default 512"}));

  events.clear();
  WriteFile("plt.plt", ManyFixes(100076));
  MainWindowProc(kWindow, WM_PAINT, 0, 0);
  WriteFile("plt.plt", ManyFixes(12));
  MainWindowProc(kWindow, WM_SIZE, 0, 0);
  EXPECT_EQ(events, std::vector<std::string>(
                        {"begin paint", "end paint", walk(full, " (first 100000 of 100076 fixes)"),
                         setText, walk(11 * 24, ""), setText, "invalidate all, erased"}));

  // A new window starts with the caption it was made with.
  MainWindowProc(kWindow, WM_DESTROY, 0, 0);
  WriteFile("plt.plt", ManyFixes(100001));
  events.clear();
  MainWindowProc(kWindow, WM_NCCREATE, 0, 0);
  EXPECT_EQ(events, std::vector<std::string>(
                        {"default 129", walk(full, " (first 100000 of 100001 fixes)"), setText}));
  MainWindowProc(kWindow, WM_NCDESTROY, 0, 0);
  unsetenv("TZ");
}

// A file read only to the 64 MiB bound is titled with the fixes read, and says where it was cut:
// with more fixes than the table in that part, and with fewer.
TEST_F(MainWindow, TheTitleSaysAFileWasCutAtTheByteBound) {
  struct Case {
    std::size_t lineLength;  // with its CR LF
    const char* said;        // before the caption; N: the fixes in the first 64 MiB
  };
  for (const Case& c : {Case{200, " (first 100000 of N fixes in its first 64 MiB) \xC2\xB7 "},
                        Case{1200, " (N fixes in its first 64 MiB) \xC2\xB7 "}}) {
    std::string line = "40,116,0,0,40000";
    line += std::string(c.lineLength - line.size() - 2, ' ') + "\r\n";
    std::string text = PltFile({});
    const std::size_t header = text.size();
    text.reserve(kMaxTrackBytes + 2 * c.lineLength);
    while (text.size() <= kMaxTrackBytes) text += line;
    WriteFile("plt.plt", text);
    const std::string fixes = std::to_string((kMaxTrackBytes - header) / c.lineLength);
    std::string said = c.said;
    said.replace(said.find('N'), 1, fixes);
    Attach(kTrackFileName);
    events.clear();
    MainWindowProc(kWindow, WM_NCCREATE, 0, 0);
    ASSERT_GE(events.size(), 2u);
    const std::string ending = said + kCaptionBytes;
    EXPECT_EQ(events[1].rfind("caption plt.plt \xC2\xB7 ", 0), 0u) << events[1];
    ASSERT_GE(events[1].size(), ending.size());
    EXPECT_EQ(events[1].substr(events[1].size() - ending.size()), ending) << c.lineLength;
    MainWindowProc(kWindow, WM_NCDESTROY, 0, 0);
  }
}

// Without a window the message loop would wait for ever: the program says so and ends.
TEST_F(MainWindow, AWindowThatCannotBeCreatedIsReported) {
  creationFails = true;
  WriteFile("plt.plt", PltFile({"40,116,0,0,40000"}));
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunWinMain({"plt.plt"}, 1), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "trackchart: cannot create the window (error 8)\n"
            "box 1: Cannot create the window. / SineWave / 16\n");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].rfind("create SineWave", 0), 0u) << "nothing is shown";
}

// Each argument is taken as the system hands it over: names with quotes, backslashes, blanks
// or a leading dash after "--" name their files; a second track and an unknown option are
// refused with status 2 and no window.
TEST_F(MainWindow, TakesItsArgumentsAsTheyAre) {
  struct Case {
    std::vector<std::string> arguments;
    std::string file;  // the track read; empty when none is
    int status;
    std::string out;
    std::string error;
  };
  const std::string usage = "usage: trackchart [--no-trace] [--walk-gap HOURS] [--] [TRACK]\n";
  const Case cases[] = {
      {{"my \"walk\".plt"}, "my \"walk\".plt", 5, "", ""},
      {{"back\\slash \\\"name.plt"}, "back\\slash \\\"name.plt", 5, "", ""},
      {{"--no-trace", "--", "-walk.plt"}, "-walk.plt", 5, "", ""},
      {{"--", "--help"}, "--help", 5, "", ""},
      {{"--version"}, "", 0, "trackchart " TRACKCHART_VERSION "\n", ""},
      {{"a.plt", "b.plt"}, "", 2, "", "trackchart: one track at a time: a.plt and b.plt\n" + usage},
      {{"--", "a.plt", "--"}, "", 2, "", "trackchart: one track at a time: a.plt and --\n" + usage},
      {{"--bogus", "a.plt"}, "", 2, "", "trackchart: unknown option --bogus\n" + usage},
  };
  int files = 0;
  double longitude = 0;
  for (const Case& c : cases) {
    if (!c.file.empty()) {
      const std::string degrees = "116.0" + std::to_string(++files);
      longitude = std::stod(degrees);
      const std::string fix = "40," + degrees + ",0,0,40000.25";
      WriteFile(c.file, PltFile({"40,116,0,0,40000", fix.c_str()}));
    }
    events.clear();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    double read = 0;  // the longitude of the track's second fix, on a message in the loop
    const int status = RunWinMain(c.arguments, 1, [&] {
      SetTrackTraceStream(*Walk().track, nullptr);  // standard output holds what the case says
      MainWindowProc(kWindow, WM_MOUSEMOVE, 0, 0);
      read = Walk().track->table[1].longitudeDeg;
    });
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status) << c.arguments[0];
    EXPECT_EQ(out, c.out) << c.arguments[0];
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.arguments[0];
    EXPECT_EQ(error.empty(), c.error.empty()) << c.arguments[0];
    if (c.file.empty()) {
      EXPECT_TRUE(events.empty()) << "no window for " << c.arguments[0];
      continue;
    }
    EXPECT_EQ(read, longitude) << c.file;
  }
}

TEST_F(MainWindow, AFailedRegistrationIsReported) {
  registrationFails = true;
  WriteFile("plt.plt", PltFile({"40,116,0,0,40000"}));
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunWinMain({}, 1), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "box 1: Program requires Windows NT! / SineWave / 16\n");
  EXPECT_EQ(events.size(), 1u) << "nothing is created";
}

}  // namespace

// A file of several walks shows one at a time: Page Down (or the right arrow) the next, Page Up
// (or the left arrow) the one before; the title says which. A reload keeps the walk shown where
// the file still has it, and shows its last walk where it has fewer.
TEST_F(MainWindow, ShowsOneWalkOfAFileAtATime) {
  setenv("TZ", "UTC0", 1);
  // Walks on three days at 09:00, a fix a minute, 0.22 km apart: 3, 4 and 5 fixes.
  auto days = [](int count) {
    std::string text = PltFile({});
    char line[96];
    for (int day = 0; day < count; ++day) {
      for (int fix = 0; fix <= day + 2; ++fix) {
        std::snprintf(line, sizeof line, "%.4f,116,0,0,%.10f\r\n", 40 + 0.002 * fix,
                      40000.375 + day + fix / 1440.0);
        text += line;
      }
    }
    return text;
  };
  WriteFile("hike.plt", days(3));
  Attach("hike.plt");
  MainWindowProc(kWindow, WM_NCCREATE, 0, 0);
  MainWindowProc(kWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600));
  MainWindowProc(kWindow, WM_PAINT, 0, 0);
  auto title = [] {
    std::string found;
    for (const std::string& event : events) {
      if (event.rfind("caption ", 0) == 0) found = event.substr(0, event.find(" km"));
    }
    return found;
  };
  auto curveVertices = [] {
    paintTarget.calls.clear();
    MainWindowProc(kWindow, WM_PAINT, 0, 0);
    const std::vector<DrawCall> curves = paintTarget.Of(DrawCall::kPolyline);
    return curves.empty() ? std::size_t{0} : curves[0].points.size();
  };
  EXPECT_EQ(title(),
            "caption hike.plt \xC2\xB7 walk 1 of 3 \xC2\xB7 2009-07-06 09:00 \xC2\xB7 0.44");
  EXPECT_EQ(curveVertices(), 3u);
  struct Step {
    WPARAM key;
    const char* title;  // empty: unchanged
    std::size_t vertices;
  };
  const Step steps[] = {
      {VK_NEXT, "caption hike.plt \xC2\xB7 walk 2 of 3 \xC2\xB7 2009-07-07 09:00 \xC2\xB7 0.67", 4},
      {VK_RIGHT, "caption hike.plt \xC2\xB7 walk 3 of 3 \xC2\xB7 2009-07-08 09:00 \xC2\xB7 0.89",
       5},
      {VK_NEXT, "", 5},  // the last walk stays
      {VK_PRIOR, "caption hike.plt \xC2\xB7 walk 2 of 3 \xC2\xB7 2009-07-07 09:00 \xC2\xB7 0.67",
       4},
      {VK_LEFT, "caption hike.plt \xC2\xB7 walk 1 of 3 \xC2\xB7 2009-07-06 09:00 \xC2\xB7 0.44", 3},
      {VK_PRIOR, "", 3},
  };
  for (const Step& step : steps) {
    events.clear();
    EXPECT_EQ(MainWindowProc(kWindow, WM_KEYDOWN, step.key, 0), 0);
    EXPECT_EQ(title(), step.title) << step.key;
    const bool invalidated =
        std::find(events.begin(), events.end(), "invalidate all, erased") != events.end();
    EXPECT_EQ(invalidated, step.title[0] != '\0') << step.key << ": repainted for another walk";
    EXPECT_EQ(curveVertices(), step.vertices) << step.key;
  }
  // On walk 3, the file shrinks to two walks: the window shows the last of them.
  MainWindowProc(kWindow, WM_KEYDOWN, VK_NEXT, 0);
  MainWindowProc(kWindow, WM_KEYDOWN, VK_NEXT, 0);
  WriteFile("hike.plt", days(2));
  events.clear();
  MainWindowProc(kWindow, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(title(),
            "caption hike.plt \xC2\xB7 walk 2 of 2 \xC2\xB7 2009-07-07 09:00 \xC2\xB7 0.67");
  EXPECT_EQ(curveVertices(), 4u);
  // Other keys go to the default handling.
  events.clear();
  MainWindowProc(kWindow, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(events, std::vector<std::string>({"default 256"}));
  MainWindowProc(kWindow, WM_NCDESTROY, 0, 0);
  unsetenv("TZ");
}

// What a GPX file left out is told in the title: the points without a time among all.
TEST_F(MainWindow, TheTitleTellsThePointsLeftOut) {
  setenv("TZ", "UTC0", 1);
  std::string gpx = "<gpx><trk><trkseg>";
  for (int i = 0; i < 6; ++i) {
    char point[160];
    std::snprintf(
        point, sizeof point, "<trkpt lat=\"40.00%d\" lon=\"116\">%s</trkpt>", i,
        i < 2 ? (i == 0 ? "<time>2009-07-06T09:00:00Z</time>" : "<time>2009-07-06T09:10:00Z</time>")
              : "");
    gpx += point;
  }
  WriteFile("walk.gpx", gpx + "</trkseg></trk></gpx>");
  Attach("walk.gpx");
  testing::internal::CaptureStderr();
  MainWindowProc(kWindow, WM_NCCREATE, 0, 0);
  MainWindowProc(kWindow, WM_MOUSEMOVE, 0, 0);
  const std::string errors = testing::internal::GetCapturedStderr();
  bool told = false;
  for (const std::string& event : events) {
    told = told || event.find("(4 of 6 points left out (no time))") != std::string::npos;
  }
  EXPECT_TRUE(told) << (events.empty() ? "" : events.back());
  EXPECT_EQ(errors, "trackchart: walk.gpx: left out: 4 points without times\n")
      << "said once for the load";
  MainWindowProc(kWindow, WM_NCDESTROY, 0, 0);
  unsetenv("TZ");
}
