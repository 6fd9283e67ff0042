#include "chart/main_window.h"

#include <cstdlib>

#include "chart/client_area.h"
#include "chart/trace_output.h"
#include "track/track_pipeline.h"

ClientExtent ClientSize;

namespace {

// The class name and the message box texts look odd, but other programs find the window and
// its reports by them: they stay byte for byte.
constexpr char kClassName[] = "SineWave";
// "轨迹的 速度-时间 曲线" (the track's speed-time curve) in GBK, then the credit.
constexpr char kCaption[] =
    "\xB9\xEC\xBC\xA3\xB5\xC4 \xCB\xD9\xB6\xC8-\xCA\xB1\xBC\xE4 \xC7\xFA\xCF\xDF"
    " made by the trackchart developers";

}  // namespace

void ReportMissingTrack() {
  // Messages sent while the box is up load the track again and fail again: they return
  // quietly, and the first report ends the process once it is dismissed.
  static bool reporting = false;
  if (reporting) return;
  reporting = true;
  MessageBoxA(nullptr, "can't open plt", "fts", MB_OK);
  std::exit(0);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TrackLoad load = RunTrackPipeline();
  // Only a regular file is read: anything else (a FIFO, a device) is as good as missing.
  if (load.status == kTrackOpenFailed || load.status == kTrackNotRegular) ReportMissingTrack();
  const int n = load.count;
  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      ClientSize.width = LOWORD(lParam);
      ClientSize.height = HIWORD(lParam);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      PaintClientArea(dc, ClientSize.width, ClientSize.height, n);
      EndPaint(window, &paint);
      return 0;
    }
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  SetTrackTraceWriter(WriteTraceWithoutWaiting);
  WNDCLASSA windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszMenuName = nullptr;
  windowClass.lpszClassName = kClassName;
  if (!RegisterClassA(&windowClass)) {
    MessageBoxA(nullptr, "Program requires Windows NT!", kClassName, MB_ICONERROR);
    return 0;
  }

  HWND window =
      CreateWindowExA(0, kClassName, kCaption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  ShowWindow(window, showCommand);
  UpdateWindow(window);

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}
