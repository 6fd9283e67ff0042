// win_tool COMMAND: looks at and steers the chart window of class "SineWave" from another
// Windows process, for the tests that run the Windows program under Wine.
//   wait-window           waits up to 20 s for a visible SineWave window
//   caption               prints the window's caption as UTF-8
//   set-client W H        sizes the window so that its client area is W x H
//   client-origin         prints the screen position of the client area's top-left corner
//   close                 sends WM_CLOSE to the window
//   wait-box CAPTION      waits for a message box with that caption; fails if a SineWave
//                         window is visible meanwhile; prints the box's text as UTF-8
//   wait-box-over-chart CAPTION
//                         the same, for a box the window shows over itself (a refused drop)
//   dismiss-box CAPTION   presses the box's OK button
//   box-text-place CAPTION
//                         prints where the box's text stands on the screen, as WxH+X+Y
//   run-without-handles EXE
//                         starts EXE with no standard input, output or error, as Explorer
//                         starts a program, waits for its window, closes it and prints the
//                         exit code
//   lines W H             draws every line of standard input ("x0 y0 x1 y1", or more points
//                         for a polyline) with the default pen, alone on a fresh white W x H
//                         bitmap, and prints its black pixels as "x,y x,y ..." from the top row
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "line_cases.h"

namespace {

HWND FindChart() {
  return FindWindowW(L"SineWave", nullptr);
}

void PrintUtf8(const wchar_t* text) {
  char utf8[4096];
  int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
  if (length > 0) std::fwrite(utf8, 1, static_cast<size_t>(length - 1), stdout);
  std::fputc('\n', stdout);
}

HWND FindBox(const char* caption) {
  wchar_t wide[256];
  MultiByteToWideChar(CP_UTF8, 0, caption, -1, wide, 256);
  return FindWindowW(L"#32770", wide);
}

int Fail(const char* message) {
  std::fprintf(stderr, "win_tool: %s\n", message);
  return 1;
}

int DrawLines(int width, int height) {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) return Fail("no bitmap");
  SelectObject(dc, bitmap);
  std::vector<POINT> points;
  while (ReadLinePoints(&points)) {
    std::memset(bits, 0xFF, static_cast<size_t>(width) * height * 4);
    if (points.size() == 2) {
      MoveToEx(dc, points[0].x, points[0].y, nullptr);
      LineTo(dc, points[1].x, points[1].y);
    } else {
      Polyline(dc, points.data(), static_cast<int>(points.size()));
    }
    GdiFlush();
    PrintBlackPixels(static_cast<const unsigned char*>(bits), width, height,
                     static_cast<size_t>(width) * 4);
  }
  return 0;
}

int RunWithoutHandles(const char* exe) {
  wchar_t command[MAX_PATH + 2];
  MultiByteToWideChar(CP_UTF8, 0, exe, -1, command, MAX_PATH);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;  // and every one of them none
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                      &startup, &process)) {
    return Fail("the program did not start");
  }
  HWND window = nullptr;
  for (int i = 0; i < 200 && window == nullptr; ++i) {
    HWND found = FindChart();
    if (found != nullptr && IsWindowVisible(found)) window = found;
    if (WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0) break;
  }
  if (window != nullptr) PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 99);
    return Fail("the program did not end");
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  std::printf("%s, exit code %lu\n", window != nullptr ? "window shown" : "no window",
              static_cast<unsigned long>(code));
  return window != nullptr && code == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Fail("no command");
  const char* command = argv[1];
  if (std::strcmp(command, "wait-window") == 0) {
    for (int i = 0; i < 200; ++i) {
      HWND window = FindChart();
      if (window != nullptr && IsWindowVisible(window)) return 0;
      Sleep(100);
    }
    return Fail("no visible SineWave window");
  }
  const bool overChart = std::strcmp(command, "wait-box-over-chart") == 0;
  if ((std::strcmp(command, "wait-box") == 0 || overChart) && argc == 3) {
    for (int i = 0; i < 200; ++i) {
      HWND chart = FindChart();
      if (!overChart && chart != nullptr && IsWindowVisible(chart)) {
        return Fail("the chart window is visible");
      }
      if (HWND box = FindBox(argv[2])) {
        wchar_t text[1024] = L"";
        GetDlgItemTextW(box, 0xFFFF, text, 1024);
        PrintUtf8(text);
        return 0;
      }
      Sleep(100);
    }
    return Fail("no message box");
  }
  if (std::strcmp(command, "run-without-handles") == 0 && argc == 3) {
    return RunWithoutHandles(argv[2]);
  }
  if (std::strcmp(command, "lines") == 0 && argc == 4) {
    return DrawLines(std::atoi(argv[2]), std::atoi(argv[3]));
  }
  if ((std::strcmp(command, "choose") == 0 && argc == 3) ||
      (std::strcmp(command, "cancel-chooser") == 0 && argc == 2)) {
    // The open dialog titled "Open a walk": the file's name typed into its name box, then OK;
    // or Cancel.
    HWND dialog = nullptr;
    for (int i = 0; i < 200 && dialog == nullptr; ++i) {
      dialog = FindWindowW(L"#32770", L"Open a walk");
      if (dialog == nullptr) Sleep(100);
    }
    if (dialog == nullptr) return Fail("no open dialog");
    if (argc == 2) {
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      return 0;
    }
    wchar_t name[MAX_PATH];
    MultiByteToWideChar(CP_UTF8, 0, argv[2], -1, name, MAX_PATH);
    constexpr int kFileNameBox = 0x47C;  // cmb13, the file name of an Explorer-style dialog
    if (!SetDlgItemTextW(dialog, kFileNameBox, name) &&
        !SetDlgItemTextW(dialog, 0x480, name)) {  // edt1, the older dialogs' name box
      return Fail("the dialog has no name box");
    }
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    return 0;
  }
  if (std::strcmp(command, "box-text-place") == 0 && argc == 3) {
    HWND box = FindBox(argv[2]);
    if (box == nullptr) return Fail("no message box");
    RECT place{};
    if (!GetWindowRect(GetDlgItem(box, 0xFFFF), &place)) return Fail("no text in the box");
    std::printf("%ldx%ld+%ld+%ld\n", static_cast<long>(place.right - place.left),
                static_cast<long>(place.bottom - place.top), static_cast<long>(place.left),
                static_cast<long>(place.top));
    return 0;
  }
  if (std::strcmp(command, "dismiss-box") == 0 && argc == 3) {
    HWND box = FindBox(argv[2]);
    if (box == nullptr) return Fail("no message box");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return 0;
  }
  HWND window = FindChart();
  if (window == nullptr) return Fail("no SineWave window");
  if (std::strcmp(command, "caption") == 0) {
    wchar_t caption[1024];
    GetWindowTextW(window, caption, 1024);
    PrintUtf8(caption);
    return 0;
  }
  if (std::strcmp(command, "set-client") == 0 && argc == 4) {
    RECT frame{0, 0, std::atoi(argv[2]), std::atoi(argv[3])};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client;
    GetClientRect(window, &client);
    if (client.right != std::atoi(argv[2]) || client.bottom != std::atoi(argv[3])) {
      return Fail("the client area did not take the size");
    }
    return 0;
  }
  if (std::strcmp(command, "smallest-client") == 0) {
    // Asked to be tiny, the window keeps the size its minimum allows.
    SetWindowPos(window, nullptr, 0, 0, 50, 50, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    RECT client;
    GetClientRect(window, &client);
    std::printf("%ldx%ld\n", static_cast<long>(client.right), static_cast<long>(client.bottom));
    return 0;
  }
  if (std::strcmp(command, "client-origin") == 0) {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    std::printf("%ld %ld\n", static_cast<long>(origin.x), static_cast<long>(origin.y));
    return 0;
  }
  if (std::strcmp(command, "close") == 0) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    return 0;
  }
  return Fail("unknown command");
}
