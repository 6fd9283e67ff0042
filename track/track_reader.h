// Reads the track file into TrackTable and writes the diagnostic trace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

inline constexpr char kTrackFileName[] = "plt.plt";

// Where a load reads from: a file, or a file's bytes held in memory.
struct TrackSource {
  const char* path;  // the file; nullptr when the bytes are given
  const char* bytes;
  std::size_t size;
  std::size_t pieceSize;  // bytes are taken this many at a time, as reads from a file would
                          // deliver them; 0 takes them all at once
};

inline TrackSource TrackFile(const char* path = kTrackFileName) {
  return {path, nullptr, 0, 0};
}
inline TrackSource TrackBytes(const char* bytes, std::size_t size, std::size_t pieceSize = 0) {
  return {nullptr, bytes, size, pieceSize};
}

// A line feed must come within this many characters of a line's start: a file without one
// there (a device, a sparse file, anything but a track) is read no further, as if it ended.
inline constexpr std::size_t kMaxLineBytes = 1 << 20;
// A load reads at most this many bytes, and takes the file as ending there: over 50 times the
// largest track the table can hold (5006 lines of 254 characters), and a bound on what a load
// costs whatever the file is.
inline constexpr std::size_t kMaxTrackBytes = 64 << 20;

enum TrackLoadStatus {
  kTrackLoaded,      // read to the end of the file, the 0x1A byte, the point limit or a line
                     // longer than kMaxLineBytes
  kTrackOpenFailed,  // the file cannot be opened: nothing read, count 0
  kTrackNotRegular,  // a FIFO, a device, a directory: refused without reading, count 0
  kTrackReadFailed,  // a read error ended reading; the fixes before it are stored
};

struct TrackLoad {
  int count;  // fixes stored, 0 to kMaxTrackPoints
  TrackLoadStatus status;
  int error;          // errno (Windows: GetLastError) of the call that failed; 0 when none did
  bool limitReached;  // the file holds more fixes than the table: the first ones are stored
  std::int64_t fixesInFile;  // the fix lines the file holds, stored or not: count unless the
                             // limit was reached
  bool byteLimitReached;     // the file holds more than kMaxTrackBytes: the rest is not read
};

// Reads the source (plt.plt in the working directory unless told otherwise) into TrackTable:
// latitudeDeg, longitudeDeg, altitudeM and dateDays of entries 0 .. count-1, and nothing else.
// Writes the trace of every line and stored value. Past the table's limit the rest of the file
// is read only to count its fix lines, with the same rules of where the file ends; nothing of
// it is traced. Nothing past the first kMaxTrackBytes bytes is read. Failures are the caller's
// to report.
TrackLoad LoadTrack(const TrackSource& source = TrackFile());

// Where the trace goes: standard output unless changed; nullptr writes no trace at all. A
// stream that fails to take it loses the trace and nothing else.
void SetTrackTraceStream(std::FILE* stream);

// Hands the trace to writer instead of a stream: the next bytes of a load's trace, in order,
// and with loadEnds set on the last call of each load (its bytes may be none).
using TrackTraceWriter = void (*)(const char* bytes, std::size_t size, bool loadEnds);
void SetTrackTraceWriter(TrackTraceWriter writer);
