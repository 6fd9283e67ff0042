// window_handles: checks that window handles of our Linux layer behave as Win32's, against a
// real X display: a destroyed window's handle never names a later window, every call with it
// fails with ERROR_INVALID_WINDOW_HANDLE, destroying a window from its own WM_DESTROY does not
// destroy it twice, and showing a window goes on when nothing maps it. Prints each check and
// ends with status 1 when one fails.
// window_handles --box CAPTION TEXT: shows a message box and prints what it returned.
// window_handles --x-errors: X errors dropped where a window may have vanished, named elsewhere.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/x11/x11_display.h"
#include "platform/tool_files.h"
#include "platform/win32.h"

namespace {

int failures = 0;
int destroyMessages = 0;
bool destroyAgainInDestroy = false;
BOOL destroyAgainResult = TRUE;

void Check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) ++failures;
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    ++destroyMessages;
    if (destroyAgainInDestroy) destroyAgainResult = DestroyWindow(window);
    return 0;
  }
  return GbkDefWindowProc(window, message, wParam, lParam);
}

HWND Create(HINSTANCE instance) {
  return GbkCreateWindowEx(0, "Handles", "handles", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                           CW_USEDEFAULT, 200, 100, nullptr, nullptr, instance, nullptr);
}

bool FailsAsStale(BOOL result) {
  bool ok = result == FALSE && GetLastError() == ERROR_INVALID_WINDOW_HANDLE;
  SetLastError(0);
  return ok;
}

// --x-errors: requests that meet errors, within scopes that drop a vanished window's and
// without; prints one line for each case, after its errors have arrived.
int XErrors() {
  Display* display = OpenDisplay();
  if (display == nullptr) return 1;
  const Window missing = 0x1fffff0;  // a window no client made
  {
    VanishingWindowRequests onWindow(display);
    XMapWindow(display, missing);
    XSync(display, False);
  }
  std::printf("a missing window within a scope\n");
  std::fflush(stdout);
  {
    VanishingWindowRequests onWindow(display);
    XMapWindow(display, missing);
  }
  XSync(display, False);
  std::printf("its error arriving after the scope\n");
  std::fflush(stdout);
  XMapWindow(display, missing);
  XSync(display, False);
  std::printf("a missing window without a scope\n");
  std::fflush(stdout);
  {
    VanishingWindowRequests onWindow(display);
    XSetInputFocus(display, DefaultRootWindow(display), 99, CurrentTime);  // no such revert mode
    XSync(display, False);
  }
  std::printf("another error within a scope\n");
  std::fflush(stdout);
  {
    VanishingWindowRequests onWindow(display, true);
    XSetInputFocus(display, DefaultRootWindow(display), 99, CurrentTime);
    XSync(display, False);
  }
  std::printf("any error in a scope for every error\n");
  CloseDisplay(display);
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  // --box CAPTION TEXT: only the message box.
  const std::vector<std::string> arguments = WindowArguments();
  if (arguments.size() == 3 && arguments[0] == "--box") {
    int result = GbkMessageBox(nullptr, arguments[2].c_str(), arguments[1].c_str(), MB_OK);
    std::printf("returned %d\n", result);
    return 0;
  }
  if (arguments.size() == 1 && arguments[0] == "--x-errors") return XErrors();
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = "Handles";
  if (!GbkRegisterClass(&windowClass)) return 1;

  HWND first = Create(instance);
  Check(first != nullptr, "a window is made");
  Check(DestroyWindow(first) == TRUE, "and destroyed");
  HWND second = Create(instance);
  Check(second != nullptr && second != first, "a later window gets another handle");
  Check(FailsAsStale(DestroyWindow(first)), "DestroyWindow with the old handle fails");
  Check(FailsAsStale(ShowWindow(first, showCommand)), "ShowWindow with it fails");
  Check(FailsAsStale(UpdateWindow(first)), "UpdateWindow with it fails");
  PAINTSTRUCT paint;
  Check(BeginPaint(first, &paint) == nullptr && FailsAsStale(FALSE), "BeginPaint with it fails");
  Check(FailsAsStale(EndPaint(first, &paint)), "EndPaint with it fails");
  Check(FailsAsStale(DestroyWindow(reinterpret_cast<HWND>(0x7fff0001))),
        "a handle that was never made fails");

  // The later window is untouched by all of that.
  ShowWindow(second, showCommand);
  Check(UpdateWindow(second) == TRUE, "the later window still answers");

  destroyMessages = 0;
  destroyAgainInDestroy = true;
  Check(DestroyWindow(second) == TRUE, "the later window is destroyed");
  Check(destroyMessages == 1, "WM_DESTROY came once, though its handler destroyed again");
  Check(destroyAgainResult == FALSE, "destroying during destruction did nothing");
  Check(FailsAsStale(UpdateWindow(second)), "its handle is stale afterwards");
  std::printf("%d failed\n", failures);
  return failures == 0 ? 0 : 1;
}
