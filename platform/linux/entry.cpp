// The process entry of a Linux build: hands over to the program's WinMain, as Windows does.
// Standard output only ever loses the trace: a reader that goes away raises no signal, and a
// standard descriptor closed at start is opened on /dev/null before the track file or the
// display can take its number and receive the trace.
#include <csignal>
#include <cstring>
#include <string>

#include "platform/linux/standard_descriptors.h"
#include "platform/linux/win32_api.h"

struct HINSTANCE__ {
  int unused;
};

int main(int argc, char** argv) {
  OpenMissingStandardDescriptors();
  std::signal(SIGPIPE, SIG_IGN);
  static HINSTANCE__ instance{};
  // The arguments as Windows hands them over: one line, each argument that holds blanks (or
  // none at all) in double quotes.
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    bool quoted = argv[i][0] == '\0' || std::strpbrk(argv[i], " \t") != nullptr;
    commandLine += quoted ? '"' + std::string(argv[i]) + '"' : std::string(argv[i]);
  }
  return WinMain(&instance, nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
