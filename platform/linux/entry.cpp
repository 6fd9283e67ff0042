// The process entry of a Linux build: hands over to the program's WinMain, as Windows does.
#include <cstring>
#include <string>

#include "platform/linux/win32_api.h"

struct HINSTANCE__ {
  int unused;
};

int main(int argc, char** argv) {
  static HINSTANCE__ instance{};
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  return WinMain(&instance, nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
