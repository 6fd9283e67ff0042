#include "track/track_reader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "track/decimal_text.h"
#include "track/gpx_reader.h"
#include "track/track_files.h"
#include "track/track_table.h"

namespace {

constexpr int kHeaderLines = 6;
constexpr std::size_t kLineCapacity = 256;  // a line holds at most 254 characters
constexpr std::size_t kMaxLineLength = kLineCapacity - 2;
constexpr std::size_t kMaxColumnLength = 49;  // a column buffer holds 50 bytes
// Metres per foot, 0.3048, as ten-thousandths: the trace writes whole feet from their digits.
constexpr std::uint32_t kMetresPerFootTenThousandths = 3048;
constexpr std::uint32_t kUnscaled = 10000;
constexpr char kEndOfFileByte = 0x1A;
// Spelling and spacing kept: programs reading the trace depend on it staying byte for byte.
constexpr char kLimitMessage[] = "\nplease constract your point number less  than 100000\n";
static_assert(kMaxTrackPoints == 100000, "the limit message names the table's size");

constexpr std::size_t kReadChunkSize = 64 * 1024;
constexpr std::size_t kTraceCapacity = 64 * 1024;
constexpr std::size_t kTraceLineReserve = 32 + 4 * (kFixed8MaxLength + 3);

std::FILE* traceStream = stdout;
TrackTraceWriter traceWriter = nullptr;

bool Tracing() {
  return traceStream != nullptr || traceWriter != nullptr;
}

// Memory that grows as it must, and is kept: a load allocates only when it reads more than any
// load before it.
struct GrowingBytes {
  char* data = nullptr;
  std::size_t size = 0;
  std::size_t capacity = 0;
};

// Copies size bytes to offset at of bytes, growing it; false when the memory cannot be had.
bool PutBytes(GrowingBytes& bytes, std::size_t at, const char* from, std::size_t size) {
  if (size == 0) return true;
  if (at + size > bytes.capacity) {
    std::size_t capacity = bytes.capacity < 64 * 1024 ? 64 * 1024 : bytes.capacity;
    while (capacity < at + size) capacity *= 2;
    char* grown = static_cast<char*>(std::realloc(bytes.data, capacity));
    if (grown == nullptr) return false;
    bytes.data = grown;
    bytes.capacity = capacity;
  }
  std::memcpy(bytes.data + at, from, size);
  bytes.size = at + size;
  return true;
}

void FreeBytes(GrowingBytes& bytes) {
  std::free(bytes.data);
  bytes = GrowingBytes{};
}

// Why a load stopped reading its file.
enum ReadEnd {
  kReadToEndOfFile,
  kReadToScanEnd,    // the 0x1A byte, an overlong line, or XML: nothing more was wanted
  kReadToByteBound,  // kMaxTrackBytes read, and the file went on
  kReadFailed,
};

// A trace longer than this is not kept: the next load of the same bytes then reads in full.
constexpr std::size_t kMaxKeptTrace = 64 << 20;

// The last load of a file, kept while keeping is on, so that a load of the same bytes can repeat
// it.
bool keepingLoads = false;
struct KeptLoad {
  GrowingBytes bytes;  // what the load read, to where it stopped
  GrowingBytes trace;  // its whole trace
  bool valid;          // bytes and load are a complete load's, and the table is as it left it
  bool traceKept;      // trace is its whole trace
  ReadEnd end;
  TrackLoad load;
} kept;
bool keepingTrace = false;  // the trace under way goes into kept.trace too
std::uint64_t loadVersion = 0;

char readChunk[kReadChunkSize];
// The bytes of an XML file, read whole before the XML reader takes them.
GrowingBytes xmlText;
bool xmlTextWhole = true;  // false when memory for them could not be had
char traceText[kTraceCapacity];
std::size_t traceLength = 0;

// State of one pass over a file. A line that runs across reads is gathered in line, as far
// as it can matter: its first 255 characters, one more than a line keeps, so that a carriage
// return before the line feed can still be told from a 255th character.
struct TrackScan {
  char line[kLineCapacity];
  std::size_t lineLength;  // characters of the gathered line so far, kept or not
  int lineNumber;
  int stored;
  bool finished;                // the 0x1A byte or an overlong line ended reading
  bool brokenOff;               // an overlong line, or a 0x1A byte with more bytes after it,
                                // ended reading: no text file's end, one more line of no fix
  bool afterEndByte;            // a 0x1A byte ended the last piece: the next byte, if any,
                                // tells whether the file goes on
  int blankLines;               // data lines of blanks only
  int otherLines;               // other data lines that do not begin with two numbers
  bool limitReached;            // from here on lines are only counted
  std::int64_t fixesPastLimit;  // fix lines from the first one the table had no room for
  char dataNumber[12];          // the trace's number of the next data line, in decimal
  std::size_t dataNumberLength;
  bool sniffed;            // the first non-blank byte, or kSniffBytes blank ones, were seen
  bool xml;                // that byte was '<': the bytes are gathered in xmlText, as they are
  std::size_t headLength;  // the blank bytes held in head until then
  char head[kSniffBytes];
};

// Hands the next bytes of a load's trace to the writer or the stream.
void WriteTrace(const char* bytes, std::size_t size, bool loadEnds) {
  if (traceWriter != nullptr) {
    traceWriter(bytes, size, loadEnds);
  } else if (size != 0 && traceStream != nullptr) {
    std::fwrite(bytes, 1, size, traceStream);
  }
}

void FlushTrace(bool loadEnds = false) {
  if (keepingTrace) {
    keepingTrace = kept.trace.size + traceLength <= kMaxKeptTrace &&
                   PutBytes(kept.trace, kept.trace.size, traceText, traceLength);
    kept.traceKept = keepingTrace;
  }
  WriteTrace(traceText, traceLength, loadEnds);
  traceLength = 0;
}

// Each load's trace reaches the stream whole when the load ends.
void EndTrace() {
  FlushTrace(true);
  if (traceWriter == nullptr && traceStream != nullptr) std::fflush(traceStream);
  keepingTrace = false;
}

// Writes the kept trace again, in the pieces a load writes it in, straight from where it is
// kept.
void RepeatTrace() {
  std::size_t at = 0;
  for (; kept.trace.size - at > kTraceCapacity; at += kTraceCapacity) {
    WriteTrace(kept.trace.data + at, kTraceCapacity, false);
  }
  WriteTrace(kept.trace.data + at, kept.trace.size - at, true);
  if (traceWriter == nullptr && traceStream != nullptr) std::fflush(traceStream);
}

void ReserveTrace(std::size_t bytes) {
  if (traceLength + bytes > kTraceCapacity) FlushTrace();
}

void TraceLineNumber(TrackScan& scan) {
  std::memcpy(traceText + traceLength, "\n point ", 8);
  traceLength += 8;
  if (scan.lineNumber <= kHeaderLines) {
    traceLength += FormatInteger(scan.lineNumber - kHeaderLines, traceText + traceLength);
    return;
  }
  std::memcpy(traceText + traceLength, scan.dataNumber, sizeof scan.dataNumber);
  traceLength += scan.dataNumberLength;
  // One more for the next data line, counted in its decimal text.
  char* digits = scan.dataNumber;
  std::size_t i = scan.dataNumberLength;
  while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
  if (i > 0) {
    ++digits[i - 1];
  } else {
    std::memmove(digits + 1, digits, scan.dataNumberLength++);
    digits[0] = '1';
  }
}

// Traces value, which text read, times scaleTenThousandths / 10^4 (1 as 10^4).
void TraceValue(double value, const DecimalText& text, std::uint32_t scaleTenThousandths) {
  char* out = traceText + traceLength;
  out[0] = ' ';
  out[1] = ' ';
  out += 2;
  out += scaleTenThousandths == kUnscaled
             ? FormatFixed8(value, text, out)
             : FormatFixed8Scaled(value, text, scaleTenThousandths, out);
  *out++ = ' ';
  traceLength = static_cast<std::size_t>(out - traceText);
}

// Traces a value that no text of the file wrote as it stands (a day count from a GPX time).
void TraceNumber(double value) {
  traceText[traceLength] = ' ';
  traceText[traceLength + 1] = ' ';
  traceLength += 2;
  traceLength += FormatFixed8(value, traceText + traceLength);
  traceText[traceLength++] = ' ';
}

// Reads the number at the start of a column, from its first 49 characters at most, times
// scaleTenThousandths / 10^4, into field and the trace; returns where the number stops. The
// value is traced from the digits the file wrote where they settle it.
const char* StoreColumn(const char* column, const char* end, double* field,
                        std::uint32_t scaleTenThousandths, bool tracing) {
  const char* columnEnd =
      static_cast<std::size_t>(end - column) > kMaxColumnLength ? column + kMaxColumnLength : end;
  const char* stop = column;
  DecimalText text;
  double value = ParseDecimal(column, columnEnd, &stop, &text);
  if (scaleTenThousandths != kUnscaled) value *= scaleTenThousandths / 10000.0;
  *field = value;
  if (tracing) TraceValue(value, text, scaleTenThousandths);
  return stop;
}

// Where the column holding p ends: at its comma, or at end.
const char* ColumnEnd(const char* p, const char* end) {
  while (p < end && *p != ',') ++p;
  return p;
}

// A segment code other than a single digit, from its first 49 characters at most.
[[gnu::noinline]] double ParseSegmentCode(const char* code, std::size_t length) {
  const char* stop = nullptr;
  return ParseDecimalGenerally(code, code + (length < kMaxColumnLength ? length : kMaxColumnLength),
                               &stop);
}

// Stores columns 1, 2, 3 (the segment code, untraced), 4 and 5 of a data line (at most 254
// characters, no line feed) into entry. Where a number stops, the search for the comma that ends
// its column goes on. True when the line begins with a number in both its latitude and its
// longitude column, as every fix of a track does.
// Flattened: the column parses and trace writes inlined here cost a fifth less than as calls.
[[gnu::flatten]] bool StoreDataLine(const char* line, std::size_t length, TrackPoint& entry,
                                    bool tracing) {
  const char* end = line + length;
  const char* latitudeStop = StoreColumn(line, end, &entry.latitudeDeg, kUnscaled, tracing);
  const char* p = ColumnEnd(latitudeStop, end);
  if (p == end) {
    entry.segmentCode = 0;  // a line of fewer than three columns starts no segment
    return false;
  }
  const char* longitude = p + 1;
  const char* longitudeStop = StoreColumn(longitude, end, &entry.longitudeDeg, kUnscaled, tracing);
  const bool numbers = (latitudeStop != line) & (longitudeStop != longitude);
  p = ColumnEnd(longitudeStop, end);
  if (p == end) {
    entry.segmentCode = 0;
    return numbers;
  }
  // Almost always 0; 1 for a restart, and anything else, is rare enough for the general
  // conversion.
  const char* code = p + 1;
  p = ColumnEnd(code, end);
  const std::size_t codeLength = static_cast<std::size_t>(p - code);
  entry.segmentCode = codeLength == 1 && code[0] == '0' ? 0 : ParseSegmentCode(code, codeLength);
  if (p == end) return numbers;
  p = ColumnEnd(StoreColumn(p + 1, end, &entry.altitudeM, kMetresPerFootTenThousandths, tracing),
                end);
  if (p == end) return numbers;
  StoreColumn(p + 1, end, &entry.dateDays, kUnscaled, tracing);
  return numbers;
}

// A line of nothing but blanks: no fix, and no evidence for or against a track.
bool IsBlankLine(const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r') return false;
  }
  return true;
}

// Takes one whole line, without its line feed.
void TakeLine(TrackScan& scan, const char* text, std::size_t length) {
  ++scan.lineNumber;
  bool dataLine = scan.lineNumber > kHeaderLines;
  bool tracing = traceStream != nullptr || traceWriter != nullptr;
  if (dataLine && scan.stored == kMaxTrackPoints) {
    if (tracing) {
      ReserveTrace(sizeof kLimitMessage);
      std::memcpy(traceText + traceLength, kLimitMessage, sizeof kLimitMessage - 1);
      traceLength += sizeof kLimitMessage - 1;
    }
    scan.limitReached = true;
    scan.fixesPastLimit = 1;
    return;
  }
  if (tracing) {
    ReserveTrace(kTraceLineReserve);
    TraceLineNumber(scan);
  }
  if (dataLine) {
    if (length > 0 && text[length - 1] == '\r') --length;  // text mode drops a CR before LF
    if (length > kMaxLineLength) length = kMaxLineLength;
    const bool numbers = StoreDataLine(text, length, TrackTable[scan.stored], tracing);
    ++scan.stored;
    if (!numbers) ++(IsBlankLine(text, length) ? scan.blankLines : scan.otherLines);
  }
}

// Reading ends where no text file would: at a line without a line feed within kMaxLineBytes, or
// at a 0x1A byte that more bytes follow.
void BreakOff(TrackScan& scan) {
  scan.finished = true;
  scan.brokenOff = true;
}

void GatherLine(TrackScan& scan, const char* text, std::size_t length) {
  std::size_t kept = scan.lineLength < kLineCapacity - 1 ? scan.lineLength : kLineCapacity - 1;
  std::size_t room = kLineCapacity - 1 - kept;
  std::memcpy(scan.line + kept, text, length < room ? length : room);
  scan.lineLength += length;
}

// The line feeds in [p, end). With SSE2, 64 bytes a step: each lane of a byte counter adds
// up the hits of its column, at most 4 a step, for up to 63 steps before the lanes are summed.
std::size_t CountLineFeeds(const char* p, const char* end) {
  std::size_t count = 0;
#if defined(__SSE2__)
  constexpr std::ptrdiff_t kStep = 64;
  constexpr std::ptrdiff_t kMaxStepsPerSum = 63;
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  auto hits = [&](const char* at) {  // -1 in every lane that holds a line feed
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), lineFeeds);
  };
  while (end - p >= kStep) {
    std::ptrdiff_t steps = (end - p) / kStep;
    const char* stop = p + kStep * (steps < kMaxStepsPerSum ? steps : kMaxStepsPerSum);
    __m128i lanes = _mm_setzero_si128();
    for (; p < stop; p += kStep) {
      __m128i step = _mm_add_epi8(_mm_add_epi8(hits(p), hits(p + 16)),
                                  _mm_add_epi8(hits(p + 32), hits(p + 48)));
      lanes = _mm_sub_epi8(lanes, step);
    }
    __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
  }
#endif
  for (; p < end; ++p) count += *p == '\n';
  return count;
}

// Past the table's limit lines are only counted, with the rules ScanBytes reads them by. From
// a line's start, no line that ends within the next kMaxLineBytes bytes can be too long, so
// the line feeds of such a stretch are counted at once.
void CountLines(TrackScan& scan, const char* p, const char* end) {
  while (p < end) {
    const std::size_t left = static_cast<std::size_t>(end - p);
    if (scan.lineLength > 0) {
      // The line under way ends within room more bytes, or it is too long.
      const std::size_t room = kMaxLineBytes - scan.lineLength;
      const char* lineFeed =
          static_cast<const char*>(std::memchr(p, '\n', left < room + 1 ? left : room + 1));
      if (lineFeed == nullptr) {
        if (left > room) {
          BreakOff(scan);
        } else {
          scan.lineLength += left;
        }
        return;
      }
      ++scan.fixesPastLimit;
      scan.lineLength = 0;
      p = lineFeed + 1;
      continue;
    }
    const char* stretchEnd = p + (left < kMaxLineBytes ? left : kMaxLineBytes);
    std::size_t lineFeeds = CountLineFeeds(p, stretchEnd);
    scan.fixesPastLimit += static_cast<std::int64_t>(lineFeeds);
    const char* lineStart = stretchEnd;
    if (lineFeeds > 0) {
      while (lineStart[-1] != '\n') --lineStart;
    } else {
      lineStart = p;
    }
    scan.lineLength = static_cast<std::size_t>(stretchEnd - lineStart);
    p = stretchEnd;
  }
}

// Takes the next bytes of the file; sets scan.finished once no more are wanted. Lines that
// lie whole within the bytes are read where they are; only a line that runs across reads is
// gathered first. A line whose line feed does not come within kMaxLineBytes characters ends
// the reading where it starts.
void ScanLines(TrackScan& scan, const char* data, std::size_t size) {
  const char* endOfFile = static_cast<const char*>(std::memchr(data, kEndOfFileByte, size));
  const char* end = endOfFile != nullptr ? endOfFile : data + size;
  const char* p = data;
  while (p < end && !scan.finished) {
    if (scan.limitReached) {
      CountLines(scan, p, end);
      break;
    }
    const char* lineFeed = static_cast<const char*>(std::memchr(p, '\n', end - p));
    if (lineFeed == nullptr) {
      GatherLine(scan, p, static_cast<std::size_t>(end - p));
      if (scan.lineLength > kMaxLineBytes) BreakOff(scan);
      break;
    }
    if (scan.lineLength + static_cast<std::size_t>(lineFeed - p) > kMaxLineBytes) {
      BreakOff(scan);
      break;
    }
    if (scan.lineLength == 0) {
      TakeLine(scan, p, static_cast<std::size_t>(lineFeed - p));
    } else {
      GatherLine(scan, p, static_cast<std::size_t>(lineFeed - p));
      TakeLine(scan, scan.line,
               scan.lineLength < kLineCapacity - 1 ? scan.lineLength : kLineCapacity - 1);
      scan.lineLength = 0;
    }
    p = lineFeed + 1;
  }
  if (endOfFile != nullptr && !scan.finished) {
    // A text file ends at its 0x1A byte; bytes after it are something else's.
    if (endOfFile + 1 < data + size) {
      BreakOff(scan);
    } else {
      scan.afterEndByte = true;
    }
  }
}

// Blank: what may stand before the first '<' of an XML file, a UTF-8 byte order mark among it.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\xEF' || c == '\xBB' ||
         c == '\xBF';
}

// Takes the next bytes of the file, as ScanLines does once the file is known to be no XML:
// the blank bytes before its first other byte wait in scan.head until then.
void GatherXml(const char* data, std::size_t size) {
  if (xmlTextWhole) xmlTextWhole = PutBytes(xmlText, xmlText.size, data, size);
}

void ScanBytes(TrackScan& scan, const char* data, std::size_t size) {
  if (scan.xml) {
    GatherXml(data, size);
    return;
  }
  if (scan.afterEndByte) {
    if (size > 0) BreakOff(scan);
    return;
  }
  if (!scan.sniffed) {
    const std::size_t room = kSniffBytes - scan.headLength;
    const std::size_t look = size < room ? size : room;
    std::size_t blank = 0;
    while (blank < look && IsBlank(data[blank])) ++blank;
    if (blank == size && size < room) {
      std::memcpy(scan.head + scan.headLength, data, size);
      scan.headLength += size;
      return;
    }
    scan.sniffed = true;
    if (blank < look && data[blank] == '<') {
      scan.xml = true;
      xmlText.size = 0;
      xmlTextWhole = true;
      GatherXml(scan.head, scan.headLength);
      GatherXml(data, size);
      return;
    }
    if (scan.headLength > 0) ScanLines(scan, scan.head, scan.headLength);
    if (scan.finished) return;
  }
  ScanLines(scan, data, size);
}

// The end of the file: blank bytes that still wait are lines like any others.
void FinishScan(TrackScan& scan) {
  if (!scan.sniffed && scan.headLength > 0 && !scan.finished) {
    scan.sniffed = true;
    ScanLines(scan, scan.head, scan.headLength);
  }
}

std::int64_t FixesInFile(const TrackScan& scan) {
  return scan.stored + scan.fixesPastLimit;
}

void StartScan(TrackScan& scan) {
  scan.lineLength = 0;
  scan.lineNumber = 0;
  scan.stored = 0;
  scan.finished = false;
  scan.brokenOff = false;
  scan.afterEndByte = false;
  scan.blankLines = 0;
  scan.otherLines = 0;
  scan.limitReached = false;
  scan.fixesPastLimit = 0;
  scan.dataNumber[0] = '1';
  scan.dataNumberLength = 1;
  scan.sniffed = false;
  scan.xml = false;
  scan.headLength = 0;
}

// A load of no fixes that ended as status says.
TrackLoad EmptyLoad(TrackLoadStatus status, int error = 0, std::uint64_t version = 0) {
  TrackLoad load{};
  load.status = status;
  load.error = error;
  load.version = version;
  return load;
}

// The trace of one GPX point, in the shape of a data line's: its number, then latitude,
// longitude, altitude and day count.
void TraceGpxPoint(const TrackScan& scan, const GpxPoint& point) {
  ReserveTrace(kTraceLineReserve);
  std::memcpy(traceText + traceLength, "\n point ", 8);
  traceLength += 8;
  traceLength += FormatInteger(scan.stored + 1, traceText + traceLength);
  TraceValue(point.latitudeDeg, point.latitudeText, kUnscaled);
  TraceValue(point.longitudeDeg, point.longitudeText, kUnscaled);
  if (point.hasAltitude) {
    TraceValue(point.altitudeM, point.altitudeText, kUnscaled);
  } else {
    TraceNumber(point.altitudeM);
  }
  TraceNumber(point.dateDays);
}

// Takes a GPX point into the table and the trace, as a data line is taken.
void TakeGpxPoint(void* context, const GpxPoint& point) {
  TrackScan& scan = *static_cast<TrackScan*>(context);
  const bool tracing = Tracing();
  if (scan.stored == kMaxTrackPoints) {
    if (!scan.limitReached && tracing) {
      ReserveTrace(sizeof kLimitMessage);
      std::memcpy(traceText + traceLength, kLimitMessage, sizeof kLimitMessage - 1);
      traceLength += sizeof kLimitMessage - 1;
    }
    scan.limitReached = true;
    ++scan.fixesPastLimit;
    return;
  }
  if (tracing) TraceGpxPoint(scan, point);
  TrackPoint& entry = TrackTable[scan.stored];
  entry.latitudeDeg = point.latitudeDeg;
  entry.longitudeDeg = point.longitudeDeg;
  entry.altitudeM = point.altitudeM;
  entry.dateDays = point.dateDays;
  entry.segmentCode = point.restart ? kRestartCode : 0;
  ++scan.stored;
}

// The load of the gathered XML: a GPX track, or what is wrong with it.
TrackLoad ReadGatheredXml(TrackScan& scan, bool byteLimitReached) {
  if (!xmlTextWhole) return EmptyLoad(kTrackReadFailed, ENOMEM);
  const GpxRead read = ReadGpx(xmlText.data, xmlText.size, TakeGpxPoint, &scan);
  NoteTrackEntriesUsed(scan.stored);
  TrackLoad load = EmptyLoad(kTrackLoaded);
  load.count = scan.stored;
  switch (read.status) {
    case kGpxRead:
      load.limitReached = scan.limitReached;
      load.fixesInFile = FixesInFile(scan);
      load.byteLimitReached = byteLimitReached;
      return load;
    case kGpxNotGpx:
    case kGpxNoReader:
      load.status = kTrackNotOzi;
      break;
    case kGpxNoTimes:
      load.status = kTrackNoTimes;
      break;
    case kGpxBadPoint:
    case kGpxBadXml:
      // A file cut at the byte bound ends where XML cannot: the points before the cut are the
      // track, as a cut track file's lines are.
      if (read.status == kGpxBadXml && byteLimitReached && scan.stored > 0) {
        load.limitReached = scan.limitReached;
        load.fixesInFile = FixesInFile(scan);
        load.byteLimitReached = true;
        return load;
      }
      load.status = kTrackBadGpx;
      break;
  }
  load.fixesInFile = read.points;
  load.problemLine = read.line;
  load.problemColumn = read.column;
  std::memcpy(load.problem, read.problem, sizeof load.problem);
  return load;
}

// The load a finished scan makes.
TrackLoad ScanResult(TrackScan& scan, TrackLoadStatus status, int error, bool byteLimitReached) {
  if (scan.xml) return ReadGatheredXml(scan, byteLimitReached);
  NoteTrackEntriesUsed(scan.stored);
  // Fewer than half of the lines that matter hold fixes: a README, a picture, random bytes.
  const int otherLines = scan.otherLines + (scan.brokenOff ? 1 : 0);
  const int fixLines = scan.stored - scan.blankLines - scan.otherLines;
  TrackLoad load = EmptyLoad(status, error);
  load.count = scan.stored;
  if (status == kTrackLoaded && fixLines < otherLines) {
    load.status = kTrackNotATrack;
    return load;
  }
  load.limitReached = scan.limitReached;
  load.fixesInFile = FixesInFile(scan);
  load.byteLimitReached = byteLimitReached;
  return load;
}

}  // namespace

void SetTrackTraceStream(std::FILE* stream) {
  traceStream = stream;
  traceWriter = nullptr;
}

void SetTrackTraceWriter(TrackTraceWriter writer) {
  traceWriter = writer;
  traceStream = nullptr;
}

TrackLoad TryOpeningTrack(const char* path) {
  TrackFileHandle file;
  int error = 0;
  TrackLoadStatus refused = kTrackOpenFailed;
  if (!OpenTrackFile(path, &file, &refused, &error)) return EmptyLoad(refused, error);
  CloseTrackFile(file);
  return EmptyLoad(kTrackLoaded);
}

void KeepTrackLoads(bool on) {
  keepingLoads = on;
  kept.valid = false;
  if (!on) {
    FreeBytes(kept.bytes);
    FreeBytes(kept.trace);
  }
}

void ForgetLastLoad() {
  kept.valid = false;
}

namespace {

// Reads the file in pieces into the scan. With keeping on, the bytes are kept as they are read;
// while a kept load is there, they are first only compared with it: as long as they are the
// same, nothing is scanned, and the load repeats the kept one when the file ends where that
// load stopped reading. From the first byte that differs the bytes read so far, which are the
// kept ones, are scanned as a full load, and reading goes on as one.
TrackLoad LoadFile(const char* path) {
  TrackFileHandle file;
  int error = 0;
  TrackLoadStatus refused = kTrackOpenFailed;
  if (!OpenTrackFile(path, &file, &refused, &error)) {
    // Nothing was read, and the table is as the last load left it: that load stays kept.
    return EmptyLoad(refused, error, loadVersion);
  }
  TrackScan scan;
  StartScan(scan);
  bool keeping = keepingLoads;
  bool comparing = keeping && kept.valid;
  auto startScanning = [&](std::size_t keptBytes) {
    comparing = false;
    kept.valid = false;
    kept.bytes.size = keptBytes;
    kept.trace.size = 0;
    keepingTrace = keeping && Tracing();
    kept.traceKept = keepingTrace;
    if (keptBytes > 0) ScanBytes(scan, kept.bytes.data, keptBytes);
  };
  if (!comparing) startScanning(0);
  std::size_t at = 0;  // bytes read
  ReadEnd end = kReadToEndOfFile;
  for (;;) {
    if (scan.finished || (comparing && at == kept.bytes.size && kept.end == kReadToScanEnd)) {
      end = kReadToScanEnd;
      break;
    }
    if (at == kMaxTrackBytes) {
      // The bound: the file ends here, unless it has more.
      char next;
      long got = ReadTrackFile(file, &next, 1, &error);
      end = got > 0 ? kReadToByteBound : got == 0 ? kReadToEndOfFile : kReadFailed;
      break;
    }
    std::size_t want =
        kMaxTrackBytes - at < sizeof readChunk ? kMaxTrackBytes - at : sizeof readChunk;
    if (comparing && at < kept.bytes.size && kept.bytes.size - at < want) {
      want = kept.bytes.size - at;
    }
    long got = ReadTrackFile(file, readChunk, want, &error);
    if (got <= 0) {
      end = got == 0 ? kReadToEndOfFile : kReadFailed;
      break;
    }
    const std::size_t size = static_cast<std::size_t>(got);
    if (comparing) {
      if (at + size <= kept.bytes.size && std::memcmp(readChunk, kept.bytes.data + at, size) == 0) {
        at += size;
        continue;
      }
      startScanning(at);
      if (scan.finished) {
        end = kReadToScanEnd;
        break;
      }
    }
    if (keeping) keeping = PutBytes(kept.bytes, at, readChunk, size);
    ScanBytes(scan, readChunk, size);
    at += size;
  }
  CloseTrackFile(file);
  bool sameBytes = false;
  if (comparing) {
    sameBytes = at == kept.bytes.size && end == kept.end;
    if (sameBytes && (kept.traceKept || !Tracing())) {
      if (Tracing()) RepeatTrace();
      TrackLoad load = kept.load;
      load.repeated = true;
      return load;
    }
    // The bytes read so far are the kept ones: they are scanned now as a full load's.
    startScanning(at);
  }
  FinishScan(scan);
  TrackLoad load = ScanResult(scan, end == kReadFailed ? kTrackReadFailed : kTrackLoaded, error,
                              end == kReadToByteBound);
  EndTrace();
  load.version = sameBytes ? loadVersion : ++loadVersion;
  if (keeping && load.status == kTrackLoaded) {
    kept.valid = true;
    kept.end = end;
    kept.load = load;
  }
  return load;
}

TrackLoad LoadBytes(const char* data, std::size_t size, std::size_t pieceSize) {
  kept.valid = false;
  const bool byteLimitReached = size > kMaxTrackBytes;
  if (byteLimitReached) size = kMaxTrackBytes;
  if (pieceSize == 0) pieceSize = size;
  TrackScan scan;
  StartScan(scan);
  for (std::size_t at = 0; at < size && !scan.finished; at += pieceSize) {
    ScanBytes(scan, data + at, size - at < pieceSize ? size - at : pieceSize);
  }
  FinishScan(scan);
  TrackLoad load = ScanResult(scan, kTrackLoaded, 0, byteLimitReached);
  EndTrace();
  load.version = ++loadVersion;
  return load;
}

}  // namespace

TrackLoad ExamineTrack(const char* path) {
  std::FILE* const stream = traceStream;
  const TrackTraceWriter writer = traceWriter;
  traceStream = nullptr;
  traceWriter = nullptr;
  TrackLoad load = LoadFile(path);
  traceStream = stream;
  traceWriter = writer;
  return load;
}

TrackLoad LoadTrack(const TrackSource& source) {
  if (source.path != nullptr) return LoadFile(source.path);
  return LoadBytes(source.bytes, source.size, source.pieceSize);
}
