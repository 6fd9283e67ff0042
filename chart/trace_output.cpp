#include "chart/trace_output.h"

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/standard_output.h"

namespace {

std::vector<char> waiting;    // the trace that waits, earlier loads' first
std::size_t loadWaiting = 0;  // bytes of the current load's trace at the end of waiting
bool dropping = false;        // the rest of the current load's trace is dropped
bool loadStarted = false;     // some of the current load's trace went out: the rest follows

// Sends what waits, as far as standard output takes it now.
void SendWaiting() {
  std::size_t taken = TryWriteStandardOutput(waiting.data(), waiting.size());
  if (taken == 0) return;
  const std::size_t earlier = waiting.size() - loadWaiting;
  if (taken > earlier) {
    loadWaiting -= taken - earlier;
    loadStarted = true;
  }
  waiting.erase(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(taken));
}

}  // namespace

void WriteTraceWithoutWaiting(const char* bytes, std::size_t size, bool loadEnds) {
  if (waiting.capacity() == 0) waiting.reserve(kWaitingTraceCapacity);
  if (!waiting.empty()) SendWaiting();
  if (!dropping && waiting.empty() && size != 0) {
    std::size_t taken = TryWriteStandardOutput(bytes, size);
    if (taken > 0) loadStarted = true;
    bytes += taken;
    size -= taken;
  }
  if (!dropping && size != 0) {
    if (loadStarted || waiting.size() + size <= kWaitingTraceCapacity) {
      waiting.insert(waiting.end(), bytes, bytes + size);
      loadWaiting += size;
    } else {
      waiting.resize(waiting.size() - loadWaiting);  // what of this load waits goes too
      loadWaiting = 0;
      dropping = true;
    }
  }
  if (loadEnds) {
    loadWaiting = 0;
    dropping = false;
    loadStarted = false;
  }
  // A load that went out whole leaves the buffer no bigger than it was made.
  if (waiting.empty() && waiting.capacity() > kWaitingTraceCapacity) {
    std::vector<char>().swap(waiting);
  }
}

void FinishTrace() {
  constexpr auto kFinishTime = std::chrono::milliseconds(1000);
  auto deadline = std::chrono::steady_clock::now() + kFinishTime;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !StandardOutputReady(static_cast<int>(left.count()))) return;
    if (waiting.empty()) return;
    SendWaiting();
  }
}
