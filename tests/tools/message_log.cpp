// message_log: a window of our Linux layer that writes every message it receives to standard
// output as "message wParam lParam" in hexadecimal, one line each, for the tests of how the
// layer delivers messages; the structures of WM_GETMINMAXINFO and WM_NCCALCSIZE are read as a
// window procedure of Win32 would, and written after them.
#include <cstdio>

#include "platform/win32.h"

namespace {

LRESULT CALLBACK LogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::printf("%04x %lx %lx\n", message, static_cast<unsigned long>(wParam),
              static_cast<unsigned long>(lParam));
  std::fflush(stdout);
  switch (message) {
    case WM_GETMINMAXINFO: {
      const MINMAXINFO* sizes = reinterpret_cast<const MINMAXINFO*>(lParam);
      std::printf("minmax %d %d\n", static_cast<int>(sizes->ptMaxTrackSize.x),
                  static_cast<int>(sizes->ptMaxTrackSize.y));
      return 0;
    }
    case WM_NCCALCSIZE: {
      const RECT* proposed = reinterpret_cast<const RECT*>(lParam);
      std::printf("calcsize %d %d\n", static_cast<int>(proposed->right - proposed->left),
                  static_cast<int>(proposed->bottom - proposed->top));
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      return 0;
    }
    default:
      return GbkDefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = LogMessage;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = "MessageLog";
  if (!GbkRegisterClass(&windowClass)) return 1;
  HWND window =
      GbkCreateWindowEx(0, "MessageLog", "message log", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                        CW_USEDEFAULT, 400, 300, nullptr, nullptr, instance, nullptr);
  ShowWindow(window, showCommand);
  UpdateWindow(window);
  MSG message;
  while (GbkGetMessage(&message, nullptr, 0, 0)) {
    TranslateMessage(&message);
    GbkDispatchMessage(&message);
  }
  return static_cast<int>(message.wParam);
}
