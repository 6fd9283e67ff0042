// Reads the track file into a Track's table and writes the diagnostic trace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct Track;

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
// A load reads at most this many bytes, and takes the file as ending there: more than twice the
// largest track the table can hold (100,006 lines of 254 characters), and a bound on what a
// load costs whatever the file is.
inline constexpr std::size_t kMaxTrackBytes = 64 << 20;

enum TrackLoadStatus {
  kTrackLoaded,       // read to the end of the file, the 0x1A byte, the point limit or a line
                      // longer than kMaxLineBytes
  kTrackOpenFailed,   // the file cannot be opened: nothing read, count 0
  kTrackNotRegular,   // a FIFO, a device, a directory: refused without reading, count 0
  kTrackReadFailed,   // a read error ended reading; the fixes before it are stored
  kTrackOtherFormat,  // a track in a format that gpsbabel converts (NMEA, other XML): format
                      // says which
  kTrackNotATrack,    // fewer than half of the data lines (blank ones aside) begin with a number
                      // in both the latitude and the longitude column, a line that ends reading
                      // where no text file ends counted among the others: a README, a picture,
                      // random bytes. Read and traced; count is what the table took of it
  kTrackNoTimes,      // GPX without a time at any track point (or without track points), FIT
                      // without a record of a time and a place: its speeds cannot be known
  kTrackBadGpx,       // GPX, TCX or FIT that cannot be read (FIT: problem says at which byte):
                      // malformed XML, XML with a DTD, XML
                      // nested too deep or too large for the reader, a track point without a
                      // place or a time, a time that cannot be read, a number too long to be
                      // read. problem says what, problemLine (and problemColumn) where; count is
                      // what the table took of the points before it
  kTrackNoXmlReader,  // XML, and no XML reader to be had: problem says why
  kTrackNoFixes,      // read to its end without a fix: an empty file, a header alone, a short
                      // note, XML that ends before its first point
};

// A file whose first non-blank byte within its first kSniffBytes bytes is '<' is XML: its bytes
// go to the system's XML reader as they are read (up to kMaxTrackBytes), and it is read as GPX
// or TCX; no line of it is read as a track file's. The trace of a point has the shape of a data
// line's: "\n point N", then latitude, longitude, altitude in metres (0 without one) and the day
// count of its time, each as "  %.8f ". An XML file whose bytes end inside its document (cut
// short, or still being written) is the points read whole before the end: endsEarly says so.
inline constexpr std::size_t kSniffBytes = 4096;

inline constexpr std::size_t kTrackProblemSize = 160;
inline constexpr std::size_t kTrackNotesSize = 400;

// The formats a load tells apart from a track, for the command that converts them.
enum TrackFormat {
  kFormatOtherXml,  // XML whose root is neither gpx, TrainingCenterDatabase nor kml: problem
                    // names the root
  kFormatKml,       // XML whose root is kml, read for its gx:Tracks
  kFormatFit,       // a FIT file (".FIT" at bytes 8 to 11), read by the FIT reader
  kFormatNmea,      // no track, and at least half of its lines are NMEA sentences ($...)
};

struct TrackLoad {
  int count;  // fixes stored, 0 to kMaxTrackPoints: the entries the load wrote, whatever status
  TrackLoadStatus status;
  int error;          // errno (Windows: GetLastError) of the call that failed; 0 when none did
  bool limitReached;  // the file holds more fixes than the table: the first ones are stored
  std::int64_t fixesInFile;  // the fix lines the file holds, stored or not: count unless the
                             // limit was reached
  bool byteLimitReached;     // the file holds more than kMaxTrackBytes: the rest is not read
  bool endsEarly;            // XML whose bytes end inside its document: the walk is the points
                             // before the end (the byte bound aside, which byteLimitReached tells)
  bool repeated;          // the bytes were those of the load before, which this load repeated: the
                          // table was left as that load wrote it, and its trace was written again
  std::uint64_t version;  // changes with every load that may have read other bytes than the
                          // load before it; stays while the same bytes are read again, and
                          // with a file that cannot be opened, which reads nothing
  std::int64_t untimedPoints;       // GPX and TCX: the points left out without a time
  std::int64_t placelessPoints;     // and those left out without a place on the earth
  TrackFormat format;               // kTrackOtherFormat: which
  int problemLine;                  // kTrackBadGpx: the line of the file where the problem is
  int problemColumn;                // and its column, where the XML reader tells it; 0 otherwise
  char problem[kTrackProblemSize];  // kTrackBadGpx, kTrackNoXmlReader: what the problem is, in
                                    // words
};

// Whether the load read a track, fixes or not, as far as it could: anything else (a file that
// cannot be opened, a FIFO, XML, a file that holds no track) is refused wherever it is named.
inline bool IsTrack(const TrackLoad& load) {
  return load.status == kTrackLoaded || load.status == kTrackReadFailed;
}

// Reads the source (plt.plt in the working directory unless told otherwise) into the track's
// table: latitudeDeg, longitudeDeg, altitudeM, dateDays and segmentCode of entries
// 0 .. count-1, and nothing else. A GPX or TCX file fills them from its track points.
// Writes the trace of every line and stored value where the track's trace goes. Past the
// table's limit the rest of the file is read only to count its fix lines, with the same rules
// of where the file ends; nothing of it is traced. Nothing past the first kMaxTrackBytes bytes
// is read. Failures are the caller's to report.
TrackLoad LoadTrack(Track& track, const TrackSource& source = TrackFile());

// With keeping on, a load keeps the bytes it read and the trace it wrote (in memory that grows
// as files need, bounded by kMaxTrackBytes and what the trace of a full table takes), and the
// next load of a file into the same track compares its bytes with them as it reads: when they
// are the same, to the same end, it writes the kept trace again and leaves the table alone,
// which a full load of those bytes would fill with the same values. The window keeps its
// loads; a batch, whose tracks are each read as if alone, does not. Off in a new Track; turning
// it off frees what was kept.
void KeepTrackLoads(Track& track, bool on);

// The next load into the track reads in full: its table was changed by other means than loads.
void ForgetLastLoad(Track& track);

// Whether the track could be loaded at all: opened as a regular file (and closed again), nothing
// read or traced. A load with count 0 and status kTrackLoaded when it can; otherwise the status
// and the error a load would give.
TrackLoad TryOpeningTrack(const char* path);

// Where the track's trace goes: standard output in a new Track; nullptr writes no trace at all.
// A stream that fails to take it loses the trace and nothing else.
void SetTrackTraceStream(Track& track, std::FILE* stream);

// Hands the track's trace to writer instead of a stream: the next bytes of a load's trace, in
// order, and with loadEnds set on the last call of each load (its bytes may be none); context
// is passed on as given.
using TrackTraceWriter = void (*)(void* context, const char* bytes, std::size_t size,
                                  bool loadEnds);
void SetTrackTraceWriter(Track& track, TrackTraceWriter writer, void* context);
