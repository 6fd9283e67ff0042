// Standard output without waiting, on Windows. A thread of our own writes what the program
// hands over, with the ordinary blocking WriteFile, so that any kind of output (a console, a
// file, an anonymous or named pipe, one whose reader stopped) can keep that thread waiting but
// never the window. While it is still writing, nothing more is taken. A program started without
// standard output (from Explorer, a shortcut) loses what it writes.
#include <windows.h>

#include <cstring>

#include "platform/standard_output.h"

namespace {

constexpr std::size_t kPieceCapacity = 4 << 20;  // a whole load's trace, as a rule

struct Writer {
  HANDLE output;
  HANDLE wake;  // set when a piece is ready
  HANDLE idle;  // set while no piece is being written
  char piece[kPieceCapacity];
  DWORD pieceSize;
  volatile LONG gone;  // a write failed: the output takes no more
};

Writer* writer = nullptr;

DWORD WINAPI WritePieces(void*) {
  for (;;) {
    WaitForSingleObject(writer->wake, INFINITE);
    const char* p = writer->piece;
    DWORD left = writer->pieceSize;
    while (left > 0) {
      DWORD wrote = 0;
      if (!WriteFile(writer->output, p, left, &wrote, nullptr) || wrote == 0) {
        InterlockedExchange(&writer->gone, 1);
        break;
      }
      p += wrote;
      left -= wrote;
    }
    SetEvent(writer->idle);
  }
}

// The writer and its thread, made at the first output; nullptr without standard output.
Writer* StartWriter() {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return nullptr;
  static Writer started{};
  started.output = output;
  started.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  started.idle = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  writer = &started;
  HANDLE thread = CreateThread(nullptr, 0, WritePieces, nullptr, 0, nullptr);
  if (started.wake == nullptr || started.idle == nullptr || thread == nullptr) {
    writer = nullptr;
    return nullptr;
  }
  CloseHandle(thread);
  return writer;
}

}  // namespace

std::size_t TryWriteStandardOutput(const char* bytes, std::size_t size) {
  static Writer* const started = StartWriter();
  if (started == nullptr || started->gone != 0) return size;
  if (size == 0 || WaitForSingleObject(started->idle, 0) != WAIT_OBJECT_0) return 0;
  std::size_t taken = size < kPieceCapacity ? size : kPieceCapacity;
  std::memcpy(started->piece, bytes, taken);
  started->pieceSize = static_cast<DWORD>(taken);
  ResetEvent(started->idle);
  SetEvent(started->wake);
  return taken;
}

bool StandardOutputReady(int timeoutMs) {
  return writer == nullptr ||
         WaitForSingleObject(writer->idle, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0;
}
