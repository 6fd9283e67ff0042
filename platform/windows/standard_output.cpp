// Standard output without waiting, on Windows. A pipe is switched to non-blocking writes, which
// take what fits and return; a console or a file does not keep a writer waiting. A program
// started without standard output (from Explorer, a shortcut) loses what it writes.
#include <windows.h>

#include "platform/standard_output.h"

namespace {

HANDLE OpenOutput() {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return nullptr;
  if (GetFileType(output) == FILE_TYPE_PIPE) {
    DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
    SetNamedPipeHandleState(output, &mode, nullptr, nullptr);
  }
  return output;
}

}  // namespace

std::size_t TryWriteStandardOutput(const char* bytes, std::size_t size) {
  static const HANDLE output = OpenOutput();
  if (output == nullptr) return size;
  std::size_t taken = 0;
  while (taken < size) {
    DWORD chunk = size - taken > 0x10000 ? 0x10000 : static_cast<DWORD>(size - taken);
    DWORD wrote = 0;
    if (!WriteFile(output, bytes + taken, chunk, &wrote, nullptr)) return size;
    if (wrote == 0) break;  // a full pipe in non-blocking mode
    taken += wrote;
  }
  return taken;
}
