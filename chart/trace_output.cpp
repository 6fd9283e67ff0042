#include "chart/trace_output.h"

#include <chrono>
#include <cstring>

#include "platform/standard_output.h"

namespace {

char waiting[kWaitingTraceCapacity];
std::size_t waitingLength = 0;
std::size_t loadWaiting = 0;  // bytes of the current load's trace at the end of waiting
bool dropping = false;        // the rest of the current load's trace is dropped

// Sends what waits, as far as standard output takes it now.
void SendWaiting() {
  std::size_t taken = TryWriteStandardOutput(waiting, waitingLength);
  if (taken == 0) return;
  std::size_t earlier = waitingLength - loadWaiting;
  if (taken > earlier) loadWaiting -= taken - earlier;
  std::memmove(waiting, waiting + taken, waitingLength - taken);
  waitingLength -= taken;
}

}  // namespace

void WriteTraceWithoutWaiting(const char* bytes, std::size_t size, bool loadEnds) {
  if (waitingLength != 0) SendWaiting();
  if (!dropping && waitingLength == 0 && size != 0) {
    std::size_t taken = TryWriteStandardOutput(bytes, size);
    bytes += taken;
    size -= taken;
  }
  if (!dropping && size != 0) {
    if (waitingLength + size <= kWaitingTraceCapacity) {
      std::memcpy(waiting + waitingLength, bytes, size);
      waitingLength += size;
      loadWaiting += size;
    } else {
      waitingLength -= loadWaiting;  // what of this load still waits goes too
      loadWaiting = 0;
      dropping = true;
    }
  }
  if (loadEnds) {
    loadWaiting = 0;
    dropping = false;
  }
}

void FinishTrace() {
  constexpr auto kFinishTime = std::chrono::milliseconds(1000);
  auto deadline = std::chrono::steady_clock::now() + kFinishTime;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !StandardOutputReady(static_cast<int>(left.count()))) return;
    if (waitingLength == 0) return;
    SendWaiting();
  }
}
