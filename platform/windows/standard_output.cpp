// Standard output without waiting, on Windows. A thread of our own writes what the program
// hands over, with the ordinary blocking WriteFile, so that any kind of output (a console, a
// file, an anonymous or named pipe, one whose reader stopped) can keep that thread waiting but
// never the window. While it is still writing, nothing more is taken. A program started without
// standard output (from Explorer, a shortcut) loses what it writes.
#include <windows.h>

#include <atomic>
#include <cstring>

#include "platform/standard_output.h"

namespace {

// The most taken at once; a caller hands over the rest of what it has later.
constexpr std::size_t kPieceCapacity = 4 << 20;

struct Writer {
  HANDLE output;
  HANDLE wake;  // set when a piece is ready
  HANDLE idle;  // set while no piece is being written
  char piece[kPieceCapacity];
  DWORD pieceSize;
  std::atomic<bool> gone;  // a write failed: the output takes no more
};

Writer* writer = nullptr;  // made at the first output; none without standard output

DWORD WINAPI WritePieces(void*) {
  for (;;) {
    WaitForSingleObject(writer->wake, INFINITE);
    const char* p = writer->piece;
    DWORD left = writer->pieceSize;
    while (left > 0) {
      DWORD wrote = 0;
      if (!WriteFile(writer->output, p, left, &wrote, nullptr) || wrote == 0) {
        writer->gone.store(true);
        break;
      }
      p += wrote;
      left -= wrote;
    }
    SetEvent(writer->idle);
  }
}

// Makes the writer and starts its thread, when there is a standard output to write to.
void StartWriter() {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return;
  HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE idle = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  static Writer started{};
  started.output = output;
  started.wake = wake;
  started.idle = idle;
  writer = &started;
  HANDLE thread = wake != nullptr && idle != nullptr
                      ? CreateThread(nullptr, 0, WritePieces, nullptr, 0, nullptr)
                      : nullptr;
  if (thread == nullptr) {
    // No writer after all: nothing of it stays behind.
    writer = nullptr;
    if (wake != nullptr) CloseHandle(wake);
    if (idle != nullptr) CloseHandle(idle);
    return;
  }
  CloseHandle(thread);
}

}  // namespace

std::size_t TryWriteStandardOutput(const char* bytes, std::size_t size) {
  static const bool started = (StartWriter(), true);
  (void)started;
  if (writer == nullptr || writer->gone.load()) return size;
  if (size == 0 || WaitForSingleObject(writer->idle, 0) != WAIT_OBJECT_0) return 0;
  std::size_t taken = size < kPieceCapacity ? size : kPieceCapacity;
  std::memcpy(writer->piece, bytes, taken);
  writer->pieceSize = static_cast<DWORD>(taken);
  ResetEvent(writer->idle);
  SetEvent(writer->wake);
  return taken;
}

bool StandardOutputReady(int timeoutMs) {
  return writer == nullptr ||
         WaitForSingleObject(writer->idle, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0;
}
