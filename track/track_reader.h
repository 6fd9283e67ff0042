// Reads the track file into TrackTable and writes the diagnostic trace.
#pragma once

#include <cstddef>
#include <cstdio>

inline constexpr char kTrackFileName[] = "plt.plt";

// Reads plt.plt from the working directory into TrackTable (fields 1 to 4) and returns the
// number of fixes stored, 0 to kMaxTrackPoints. When the file cannot be opened the failure
// handler runs; should it return, so does LoadTrack, with 0.
int LoadTrack();

// Runs when plt.plt cannot be opened. The window side reports the failure and ends the
// process; without a handler the failure is written to standard error and the process ends
// with status 0.
using TrackOpenFailureHandler = void (*)();
void SetTrackOpenFailureHandler(TrackOpenFailureHandler handler);

// Where the trace goes: standard output unless changed; nullptr writes no trace at all.
void SetTrackTraceStream(std::FILE* stream);

enum TrackLoadStatus {
  kTrackLoaded,      // read to the end of the file, the 0x1A byte or the point limit
  kTrackOpenFailed,  // nothing read
  kTrackReadFailed,  // a read error ended reading; the fixes before it are stored
};

struct TrackLoad {
  int count;
  TrackLoadStatus status;
};

// LoadTrack on any path, reporting failures to the caller instead of the handler.
TrackLoad LoadTrackFile(const char* path);

// The same reading rules over a file's bytes held in memory, taken pieceSize bytes at a time
// as reads from a file would deliver them (all at once when pieceSize is 0).
int LoadTrackBytes(const char* data, std::size_t size, std::size_t pieceSize = 0);
