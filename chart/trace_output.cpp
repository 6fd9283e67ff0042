/*
 * Passes each piece of trace straight to standard output while nothing waits, and otherwise queues
 * it behind the bytes already waiting, so the order is kept. The state in WaitingTrace lasts from
 * call to call, and the call with loadEnds set readies it for the next load. FinishTrace drains
 * the queue at the end.
 */
#include "chart/trace_output.h"

#include <chrono>
#include <cstring>

#include "platform/standard_output.h"

namespace {

// Sends what waits, as far as standard output takes it now.
void SendWaiting(WaitingTrace& trace) {
  std::vector<char>& waiting = trace.waiting;
  std::size_t taken = TryWriteStandardOutput(waiting.data(), waiting.size());
  if (taken == 0) return;
  // With 100 bytes waiting, 30 of them this load's, a send of 80 takes the 70 earlier ones and 10
  // of this load's, leaving loadWaiting at 20.
  const std::size_t earlier = waiting.size() - trace.loadWaiting;
  if (taken > earlier) {
    trace.loadWaiting -= taken - earlier;
    trace.loadStarted = true;
  }
  waiting.erase(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(taken));
}

}  // namespace

void WriteTraceWithoutWaiting(void* waitingTrace, const char* bytes, std::size_t size,
                              bool loadEnds) {
  WaitingTrace& trace = *static_cast<WaitingTrace*>(waitingTrace);
  std::vector<char>& waiting = trace.waiting;
  if (waiting.capacity() == 0) waiting.reserve(kWaitingTraceCapacity);
  if (!waiting.empty()) SendWaiting(trace);
  if (!trace.dropping && waiting.empty() && size != 0) {
    std::size_t taken = TryWriteStandardOutput(bytes, size);
    if (taken > 0) trace.loadStarted = true;
    bytes += taken;
    size -= taken;
  }
  if (!trace.dropping && size != 0) {
    // A load partly sent must be completed, so the capacity no longer limits it.
    if (trace.loadStarted || waiting.size() + size <= kWaitingTraceCapacity) {
      waiting.insert(waiting.end(), bytes, bytes + size);
      trace.loadWaiting += size;
    } else {
      waiting.resize(waiting.size() - trace.loadWaiting);  // what of this load waits goes too
      trace.loadWaiting = 0;
      trace.dropping = true;
    }
  }
  // Bytes still waiting now count as an earlier load's, so a later drop cannot remove them.
  if (loadEnds) {
    trace.loadWaiting = 0;
    trace.dropping = false;
    trace.loadStarted = false;
  }
  // A load that went out whole leaves the buffer no bigger than it was made.
  if (waiting.empty() && waiting.capacity() > kWaitingTraceCapacity) {
    // Swapping with an empty vector releases the memory, which clear() would keep.
    std::vector<char>().swap(waiting);
  }
}

void FinishTrace(WaitingTrace& trace) {
  constexpr auto kFinishTime = std::chrono::milliseconds(1000);
  auto deadline = std::chrono::steady_clock::now() + kFinishTime;
  for (;;) {
    // Measured against one fixed deadline, so slow progress does not extend the wait.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !StandardOutputReady(static_cast<int>(left.count()))) return;
    if (trace.waiting.empty()) return;
    SendWaiting(trace);
  }
}
