// The window program's trace on standard output, which must never stop the window: what
// standard output cannot take at once waits in a buffer and goes out with later loads.
#pragma once

#include <cstddef>
#include <vector>

// Room for the trace of loads that wait before any of it went out.
inline constexpr std::size_t kWaitingTraceCapacity = 1 << 20;

// The trace that waits for standard output.
struct WaitingTrace {
  std::vector<char> waiting;    // earlier loads' first
  std::size_t loadWaiting = 0;  // bytes of the current load's trace at the end of waiting
  bool dropping = false;        // the rest of the current load's trace is dropped
  bool loadStarted = false;     // some of the current load's trace went out: the rest follows
};

// A trace writer for SetTrackTraceWriter, its context a WaitingTrace. Each load's trace goes out
// whole or not at all: when the waiting trace would outgrow kWaitingTraceCapacity before any of
// the current load's trace went out, that load's trace is dropped whole, and the next load's is
// taken again; once some of it went out, the rest of that load waits however long it is (one
// load's trace at most).
void WriteTraceWithoutWaiting(void* waitingTrace, const char* bytes, std::size_t size,
                              bool loadEnds);

// As the program ends: sends what waits, as far as standard output takes it within about a
// second, so that a working output gets the whole trace and a stalled one delays the end only
// that long.
void FinishTrace(WaitingTrace& trace);
