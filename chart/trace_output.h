// The window program's trace on standard output, which must never stop the window: what
// standard output cannot take at once waits in a fixed buffer and goes out with later loads.
#pragma once

#include <cstddef>

// Room for the trace that waits, about three traces of a full table.
inline constexpr std::size_t kWaitingTraceCapacity = 1 << 20;

// A trace writer for SetTrackTraceWriter. When the waiting trace would outgrow its buffer, the
// current load's trace is dropped whole (cut short, when some of it is already out), and the
// next load's is taken again.
void WriteTraceWithoutWaiting(const char* bytes, std::size_t size, bool loadEnds);

// As the program ends: sends what waits, as far as standard output takes it within about a
// second, so that a working output gets the whole trace and a stalled one delays the end only
// that long.
void FinishTrace();
