// The process entry of a Linux build: hands over to the program's WinMain, as Windows does.
// Standard output only ever loses the trace: a reader that goes away raises no signal, and a
// standard descriptor closed at start is opened on /dev/null before the track file or the
// display can take its number and receive the trace.
#include <csignal>
#include <string>
#include <vector>

#include "platform/linux/posix/standard_descriptors.h"
#include "platform/linux/win32_api.h"
#include "platform/tool_files.h"

struct HINSTANCE__ {
  int unused;
};

int main(int argc, char** argv) {
  OpenMissingStandardDescriptors();
  std::signal(SIGPIPE, SIG_IGN);
  // A trace file that reaches the file size limit fails its writes, which lose the trace and
  // nothing else, instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  static HINSTANCE__ instance{};
  // The program takes its arguments as they are, from WindowArguments: joined into one line
  // they could not be told apart again.
  SetWindowArguments(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  char noCommandLine[] = "";
  return WinMain(&instance, nullptr, noCommandLine, SW_SHOWDEFAULT);
}
