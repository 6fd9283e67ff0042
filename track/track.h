// One walk as the programs hold it: its table of fixes with what is derived from them, the band
// totals, the load kept for the next one to repeat, and where the trace goes. Every function of
// the track core takes the Track it works on; nothing of a track lives anywhere else. The window
// keeps one for its life; a batch keeps one for each worker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "track/speed_bands.h"
#include "track/track_reader.h"
#include "track/track_table.h"
#include "track/walks.h"
#include "track/xml_stream.h"

// Memory that grows as it must, and is kept: a load allocates only when it reads more than any
// load before it. Freed with the track; never copied.
struct GrowingBytes {
  char* data = nullptr;
  std::size_t size = 0;
  std::size_t capacity = 0;

  GrowingBytes() = default;
  GrowingBytes(const GrowingBytes&) = delete;
  GrowingBytes& operator=(const GrowingBytes&) = delete;
  ~GrowingBytes();
};

// Why a load stopped reading its file.
enum TrackReadEnd {
  kReadToEndOfFile,
  kReadToScanEnd,    // the 0x1A byte, an overlong line, or XML: nothing more was wanted
  kReadToByteBound,  // kMaxTrackBytes read, and the file went on
  kReadFailed,
};

// The last load of a file, kept while keeping is on, so that a load of the same bytes can repeat
// it.
struct KeptLoad {
  bool keeping = false;    // KeepTrackLoads is on
  GrowingBytes bytes;      // what the load read, to where it stopped
  GrowingBytes trace;      // its whole trace
  bool valid = false;      // bytes and load are a complete load's, and the table is as it left it
  bool traceKept = false;  // trace is its whole trace
  TrackReadEnd end = kReadToEndOfFile;
  TrackLoad load{};
};

// Where the trace goes: the writer when there is one, else the stream; neither writes none.
struct TrackTrace {
  std::FILE* stream = stdout;
  TrackTraceWriter writer = nullptr;
  void* writerContext = nullptr;
};

inline constexpr std::size_t kTrackReadChunkSize = 64 * 1024;
inline constexpr std::size_t kTrackTraceCapacity = 64 * 1024;

// The XML reader a track's loads read XML files with: made at the first one, kept for the next.
struct XmlRoom {
  XmlStream* stream = nullptr;

  XmlRoom() = default;
  XmlRoom(const XmlRoom&) = delete;
  XmlRoom& operator=(const XmlRoom&) = delete;
  ~XmlRoom() { FreeXmlStream(stream); }
};

// What a load works in: the bytes just read, the trace on its way out, and the XML reader.
struct LoadRoom {
  char readChunk[kTrackReadChunkSize];
  char traceBuffer[kTrackTraceCapacity];
  // Where the trace under way is written: traceBuffer, or, while it is kept, the kept trace's
  // end, where it stays.
  char* traceText = traceBuffer;
  std::size_t traceLength = 0;
  bool keepingTrace = false;  // the trace under way is kept
  XmlRoom xml;
  // A KML gx:Track's times until their coordinates come: made at the first XML file, kept.
  GrowingBytes whens;
};

struct Track {
  // Entry i holds data line i + 1 (file line i + 7). Zero at start, never cleared but by
  // ClearTrackTable: a load writes only the fields it parses, entries past its count keep old
  // values.
  TrackPoint table[kMaxTrackPoints];
  int entriesUsed = 0;  // entries 0 .. entriesUsed-1 may have been written since the last clear
  // The walks of the table, as the last ComputeTrackMetrics found them, and the lone
  // fixes it left out; the gap in hours that ends a walk (0: none does), kept for every load.
  TrackWalk walks[kMaxWalks];
  int walkCount = 0;
  int loneFixesLeftOut = 0;
  double walkGapHours = kDefaultWalkGapHours;
  // Hours per band of the walk last given to AccumulateSpeedBands (the pipeline's: the first).
  double bandTotals[kSpeedBandCount];
  TrackTrace trace;
  KeptLoad kept;
  // What the last load left out of a GPX or TCX file, a line each: points without a time (whole
  // tracks and segments told by name), points off the earth. Empty when nothing was. A load
  // that repeats the one before leaves it as it was.
  char leftOut[kTrackNotesSize];
  // Changes with every load that may have read other bytes than the load before it.
  std::uint64_t loadVersion = 0;
  // The version of the load the metrics and band totals were last computed for, if any.
  bool computed = false;
  std::uint64_t computedVersion = 0;
  LoadRoom room;
};

// Tracks are made by NewTrack: zero, from memory the system hands out zeroed (7 MB that a loop
// would otherwise write), their trace on standard output, nothing kept.
struct TrackDeleter {
  void operator()(Track* track) const;
};
using TrackHolder = std::unique_ptr<Track, TrackDeleter>;
// Throws std::bad_alloc when the memory cannot be had.
TrackHolder NewTrack();
