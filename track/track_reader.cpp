#include "track/track_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "track/decimal_text.h"
#include "track/fit_reader.h"
#include "track/gpx_reader.h"
#include "track/track.h"
#include "track/track_files.h"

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

constexpr std::size_t kTraceLineReserve = 32 + 4 * (kFixed8MaxLength + 3);

bool Tracing(const Track& track) {
  return track.trace.stream != nullptr || track.trace.writer != nullptr;
}

// Makes room for needed bytes in bytes, keeping what it holds; false when the memory cannot be
// had.
bool GrowBytes(GrowingBytes& bytes, std::size_t needed) {
  if (needed <= bytes.capacity) return true;
  std::size_t capacity = bytes.capacity < 64 * 1024 ? 64 * 1024 : bytes.capacity;
  while (capacity < needed) capacity *= 2;
  char* grown = static_cast<char*>(std::realloc(bytes.data, capacity));
  if (grown == nullptr) return false;
  bytes.data = grown;
  bytes.capacity = capacity;
  return true;
}

// Copies size bytes to offset at of bytes, growing it; false when the memory cannot be had.
bool PutBytes(GrowingBytes& bytes, std::size_t at, const char* from, std::size_t size) {
  if (size == 0) return true;
  if (!GrowBytes(bytes, at + size)) return false;
  std::memcpy(bytes.data + at, from, size);
  bytes.size = at + size;
  return true;
}

void FreeBytes(GrowingBytes& bytes) {
  std::free(bytes.data);
  bytes.data = nullptr;
  bytes.size = 0;
  bytes.capacity = 0;
}

// A trace longer than this is not kept: the next load of the same bytes then reads in full.
constexpr std::size_t kMaxKeptTrace = 64 << 20;

// State of one pass over a file. A line that runs across reads is gathered in line, as far
// as it can matter: its first 255 characters, one more than a line keeps, so that a carriage
// return before the line feed can still be told from a 255th character.
struct TrackScan {
  Track* track;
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
  bool xml;                // that byte was '<': the bytes go to the XML reader
  std::size_t headLength;  // the blank bytes held in head until then
  char head[kSniffBytes];
  char lead[12];  // the file's first bytes, as far as they tell its format
  std::size_t leadLength;
  bool fit;                 // ".FIT" at bytes 8 to 11: a FIT file, its bytes to the FIT reader
  int nmeaLines;            // lines that begin with '$', as NMEA sentences do
  const char* noXmlReader;  // why there is no XML reader; nullptr while there is one
  XmlState xmlState;        // where the XML reader is
  GpxScan gpx;
  FitScan fitScan;
};

// Hands the next bytes of a load's trace to the writer or the stream.
void WriteTrace(const TrackTrace& trace, const char* bytes, std::size_t size, bool loadEnds) {
  if (trace.writer != nullptr) {
    trace.writer(trace.writerContext, bytes, size, loadEnds);
  } else if (size != 0 && trace.stream != nullptr) {
    std::fwrite(bytes, 1, size, trace.stream);
  }
}

// Where the trace under way is written: while it is kept, straight at the kept trace's end, with
// room for a buffer's worth; otherwise in the buffer. A trace that outgrows kMaxKeptTrace, or
// memory that cannot be had, ends the keeping: that load's trace is not kept.
void AimTrace(Track& track) {
  LoadRoom& room = track.room;
  KeptLoad& kept = track.kept;
  if (room.keepingTrace) {
    room.keepingTrace = kept.trace.size + kTrackTraceCapacity <= kMaxKeptTrace &&
                        GrowBytes(kept.trace, kept.trace.size + kTrackTraceCapacity);
    kept.traceKept = room.keepingTrace;
  }
  room.traceText = room.keepingTrace ? kept.trace.data + kept.trace.size : room.traceBuffer;
}

void FlushTrace(Track& track, bool loadEnds = false) {
  LoadRoom& room = track.room;
  if (room.keepingTrace) track.kept.trace.size += room.traceLength;  // written where it is kept
  WriteTrace(track.trace, room.traceText, room.traceLength, loadEnds);
  room.traceLength = 0;
  AimTrace(track);
}

// Each load's trace reaches the stream whole when the load ends.
void EndTrace(Track& track) {
  FlushTrace(track, true);
  if (track.trace.writer == nullptr && track.trace.stream != nullptr) {
    std::fflush(track.trace.stream);
  }
  track.room.keepingTrace = false;
  track.room.traceText = track.room.traceBuffer;
}

// Writes the kept trace again, in the pieces a load writes it in, straight from where it is
// kept.
void RepeatTrace(Track& track) {
  const GrowingBytes& kept = track.kept.trace;
  std::size_t at = 0;
  for (; kept.size - at > kTrackTraceCapacity; at += kTrackTraceCapacity) {
    WriteTrace(track.trace, kept.data + at, kTrackTraceCapacity, false);
  }
  WriteTrace(track.trace, kept.data + at, kept.size - at, true);
  if (track.trace.writer == nullptr && track.trace.stream != nullptr) {
    std::fflush(track.trace.stream);
  }
}

void ReserveTrace(Track& track, std::size_t bytes) {
  if (track.room.traceLength + bytes > kTrackTraceCapacity) FlushTrace(track);
}

// Writes the trace's number of the next fix at out, a data line's or a GPX or TCX point's, and
// counts it; returns where it ends.
[[gnu::always_inline]] inline char* WriteFixNumber(TrackScan& scan, char* out) {
  std::memcpy(out, "\n point ", 8);
  std::memcpy(out + 8, scan.dataNumber, sizeof scan.dataNumber);
  out += 8 + scan.dataNumberLength;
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
  return out;
}

// The same at the end of the trace under way.
void TraceFixNumber(TrackScan& scan) {
  LoadRoom& room = scan.track->room;
  room.traceLength = static_cast<std::size_t>(
      WriteFixNumber(scan, room.traceText + room.traceLength) - room.traceText);
}

// The trace's number of a header line.
void TraceHeaderLineNumber(TrackScan& scan) {
  LoadRoom& room = scan.track->room;
  std::memcpy(room.traceText + room.traceLength, "\n point ", 8);
  room.traceLength += 8;
  room.traceLength +=
      FormatInteger(scan.lineNumber - kHeaderLines, room.traceText + room.traceLength);
}

// Writes the trace of value, which text read, times scaleTenThousandths / 10^4 (1 as 10^4), at
// out; returns where it ends.
char* TraceValueAt(char* out, double value, const DecimalText& text,
                   std::uint32_t scaleTenThousandths) {
  out[0] = ' ';
  out[1] = ' ';
  out += 2;
  out += scaleTenThousandths == kUnscaled
             ? FormatFixed8(value, text, out)
             : FormatFixed8Scaled(value, text, scaleTenThousandths, out);
  *out++ = ' ';
  return out;
}

// The same at the end of the trace under way.
void TraceValue(LoadRoom& room, double value, const DecimalText& text,
                std::uint32_t scaleTenThousandths) {
  char* out = TraceValueAt(room.traceText + room.traceLength, value, text, scaleTenThousandths);
  room.traceLength = static_cast<std::size_t>(out - room.traceText);
}

// Traces a value that no text of the file wrote as it stands (a day count from a GPX time).
void TraceNumber(LoadRoom& room, double value) {
  room.traceText[room.traceLength] = ' ';
  room.traceText[room.traceLength + 1] = ' ';
  room.traceLength += 2;
  room.traceLength += FormatFixed8(value, room.traceText + room.traceLength);
  room.traceText[room.traceLength++] = ' ';
}

// Reads the number at the start of a column, from its first 49 characters at most, times
// scaleTenThousandths / 10^4, into field and, when tracing, the trace at out (moved past it);
// returns where the number stops. The value is traced from the digits the file wrote where they
// settle it.
template <bool tracing>
const char* StoreColumn(const char* column, const char* end, double* field,
                        std::uint32_t scaleTenThousandths, char*& out) {
  const char* stop = column;
  DecimalText text;
  double value = ParseDecimalWithin(column, end, kMaxColumnLength, &stop, &text);
  if (scaleTenThousandths != kUnscaled) value *= scaleTenThousandths / 10000.0;
  *field = value;
  if constexpr (tracing) out = TraceValueAt(out, value, text, scaleTenThousandths);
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
// longitude column, as every fix of a track does. When tracing, the values are traced at out,
// which is moved past them.
// Flattened: the column parses and trace writes inlined here cost a fifth less than as calls;
// made once with the trace and once without, neither asks at every column.
template <bool tracing>
[[gnu::flatten]] bool StoreDataLine(const char* line, std::size_t length, TrackPoint& entry,
                                    char*& out) {
  const char* end = line + length;
  const char* latitudeStop = StoreColumn<tracing>(line, end, &entry.latitudeDeg, kUnscaled, out);
  const char* p = ColumnEnd(latitudeStop, end);
  if (p == end) {
    entry.segmentCode = 0;  // a line of fewer than three columns starts no segment
    return false;
  }
  const char* longitude = p + 1;
  const char* longitudeStop =
      StoreColumn<tracing>(longitude, end, &entry.longitudeDeg, kUnscaled, out);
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
  p = ColumnEnd(
      StoreColumn<tracing>(p + 1, end, &entry.altitudeM, kMetresPerFootTenThousandths, out), end);
  if (p == end) return numbers;
  StoreColumn<tracing>(p + 1, end, &entry.dateDays, kUnscaled, out);
  return numbers;
}

// A line of nothing but blanks: no fix, and no evidence for or against a track.
bool IsBlankLine(const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r') return false;
  }
  return true;
}

// The trace's word that the table is full.
void TraceLimitMessage(Track& track) {
  ReserveTrace(track, sizeof kLimitMessage);
  LoadRoom& room = track.room;
  std::memcpy(room.traceText + room.traceLength, kLimitMessage, sizeof kLimitMessage - 1);
  room.traceLength += sizeof kLimitMessage - 1;
}

// Takes one whole line, without its line feed.
[[gnu::always_inline]] inline void TakeLine(TrackScan& scan, const char* text, std::size_t length) {
  ++scan.lineNumber;
  bool dataLine = scan.lineNumber > kHeaderLines;
  Track& track = *scan.track;
  const bool tracing = Tracing(track);
  if (dataLine && scan.stored == kMaxTrackPoints) {
    if (tracing) TraceLimitMessage(track);
    scan.limitReached = true;
    scan.fixesPastLimit = 1;
    return;
  }
  if (tracing) ReserveTrace(track, kTraceLineReserve);
  if (dataLine) {
    if (length > 0 && text[length - 1] == '\r') --length;  // text mode drops a CR before LF
    if (length > kMaxLineLength) length = kMaxLineLength;
    LoadRoom& room = track.room;
    char* out = room.traceText + room.traceLength;
    if (tracing) out = WriteFixNumber(scan, out);
    TrackPoint& entry = track.table[scan.stored];
    const bool numbers = tracing ? StoreDataLine<true>(text, length, entry, out)
                                 : StoreDataLine<false>(text, length, entry, out);
    room.traceLength = static_cast<std::size_t>(out - room.traceText);
    ++scan.stored;
    if (!numbers) {
      ++(IsBlankLine(text, length) ? scan.blankLines : scan.otherLines);
      scan.nmeaLines += length > 0 && text[0] == '$';
    }
  } else {
    if (tracing) TraceHeaderLineNumber(scan);
    scan.nmeaLines += length > 0 && text[0] == '$';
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

void TakeGpxPoint(void* context, const GpxPoint& point);

// Hands the next bytes of an XML file to the reader; reading finishes once it wants no more.
void FeedXmlBytes(TrackScan& scan, const char* data, std::size_t size) {
  if (size == 0 || scan.finished) return;
  scan.xmlState = FeedXml(scan.track->room.xml.stream, data, size);
  if (scan.xmlState != kXmlGoing) scan.finished = true;
}

// Starts the XML reader on a file found to be XML, the track's own, made at its first XML file.
void StartXmlScan(TrackScan& scan) {
  scan.xml = true;
  XmlRoom& xml = scan.track->room.xml;
  const char* reason = nullptr;
  if (xml.stream == nullptr) xml.stream = NewXmlStream(&reason);
  // Room for the times of as many fixes as the table holds, and one more.
  GrowingBytes& whens = scan.track->room.whens;
  constexpr std::size_t kWhenRoom = kMaxTrackPoints + 1;
  if (xml.stream != nullptr && !GrowBytes(whens, kWhenRoom * sizeof(double))) {
    reason = "not enough memory";
    FreeXmlStream(xml.stream);
    xml.stream = nullptr;
  }
  if (xml.stream != nullptr) {
    StartGpxScan(scan.gpx, xml.stream, TakeGpxPoint, &scan, reinterpret_cast<double*>(whens.data),
                 kWhenRoom);
    if (StartXml(xml.stream, kGpxHandlers, &scan.gpx, &reason)) return;
  }
  scan.noXmlReader = reason;
  scan.finished = true;
}

void TakeFitFix(void* context, const FitFix& fix);

// Keeps the file's first bytes: a FIT file is known by them, and its bytes, these first, go to
// the FIT reader. Returns the bytes of data taken.
std::size_t LookAtTheLead(TrackScan& scan, const char* data, std::size_t size) {
  const std::size_t take = std::min(sizeof scan.lead - scan.leadLength, size);
  std::memcpy(scan.lead + scan.leadLength, data, take);
  scan.leadLength += take;
  if (scan.leadLength == sizeof scan.lead && IsFitLead(scan.lead)) {
    scan.fit = true;
    StartFitScan(scan.fitScan, TakeFitFix, &scan);
    FeedFit(scan.fitScan, scan.lead, sizeof scan.lead);
  }
  return take;
}

void ScanBody(TrackScan& scan, const char* data, std::size_t size);

// Until the file's first bytes are known to be no FIT header, they are held back, so that a
// file read in pieces shorter than the header is read as the same file read whole.
void ScanBytes(TrackScan& scan, const char* data, std::size_t size) {
  if (scan.leadLength < sizeof scan.lead) {
    const std::size_t heldBack = scan.leadLength;
    const std::size_t taken = LookAtTheLead(scan, data, size);
    if (scan.fit) {
      FeedFit(scan.fitScan, data + taken, size - taken);
      return;
    }
    if (scan.leadLength < sizeof scan.lead) return;
    if (heldBack > 0) ScanBody(scan, scan.lead, heldBack);
    if (scan.finished) return;
  }
  ScanBody(scan, data, size);
}

void ScanBody(TrackScan& scan, const char* data, std::size_t size) {
  if (scan.fit) {
    FeedFit(scan.fitScan, data, size);
    return;
  }
  if (scan.xml) {
    FeedXmlBytes(scan, data, size);
    return;
  }
  if (scan.afterEndByte) {
    if (size > 0) BreakOff(scan);
    return;
  }
  if (!scan.sniffed && scan.headLength < 2 && size > 0) {
    // UTF-16 with its byte order mark, either order, is XML: its first two bytes tell.
    const char first = scan.headLength == 0 ? data[0] : scan.head[0];
    if (first == '\xFF' || first == '\xFE') {
      if (scan.headLength + size < 2) {  // one byte so far: the next tells
        scan.head[scan.headLength++] = data[0];
        return;
      }
      const char second = scan.headLength == 0 ? data[1] : data[0];
      scan.sniffed = true;
      if (second == (first == '\xFF' ? '\xFE' : '\xFF')) {
        StartXmlScan(scan);
        FeedXmlBytes(scan, scan.head, scan.headLength);
        FeedXmlBytes(scan, data, size);
        return;
      }
      if (scan.headLength > 0) ScanLines(scan, scan.head, scan.headLength);
      if (!scan.finished) ScanLines(scan, data, size);
      return;
    }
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
      StartXmlScan(scan);
      FeedXmlBytes(scan, scan.head, scan.headLength);
      FeedXmlBytes(scan, data, size);
      return;
    }
    if (scan.headLength > 0) ScanLines(scan, scan.head, scan.headLength);
    if (scan.finished) return;
  }
  ScanLines(scan, data, size);
}

// The end of the file: the bytes of a file shorter than a FIT header, and blank bytes that still
// wait, are lines like any others.
void FinishScan(TrackScan& scan) {
  if (!scan.fit && scan.leadLength > 0 && scan.leadLength < sizeof scan.lead) {
    const std::size_t heldBack = scan.leadLength;
    scan.leadLength = sizeof scan.lead;  // read as they are, once
    ScanBody(scan, scan.lead, heldBack);
  }
  if (!scan.sniffed && scan.headLength > 0 && !scan.finished) {
    scan.sniffed = true;
    ScanLines(scan, scan.head, scan.headLength);
  }
}

std::int64_t FixesInFile(const TrackScan& scan) {
  return scan.stored + scan.fixesPastLimit;
}

void StartScan(TrackScan& scan, Track& track) {
  scan.track = &track;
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
  scan.leadLength = 0;
  scan.fit = false;
  scan.nmeaLines = 0;
  scan.noXmlReader = nullptr;
  scan.xmlState = kXmlGoing;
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
void TraceGpxPoint(TrackScan& scan, const GpxPoint& point) {
  Track& track = *scan.track;
  ReserveTrace(track, kTraceLineReserve);
  LoadRoom& room = track.room;
  TraceFixNumber(scan);
  TraceValue(room, point.latitudeDeg, point.latitudeText, kUnscaled);
  TraceValue(room, point.longitudeDeg, point.longitudeText, kUnscaled);
  if (point.hasAltitude) {
    TraceValue(room, point.altitudeM, point.altitudeText, kUnscaled);
  } else {
    TraceNumber(room, point.altitudeM);
  }
  TraceNumber(room, point.dateDays);
}

// Whether the table has room for one more fix of a GPX, TCX or FIT file; where it has not, the
// fix is counted, and the trace says the table is full at the first.
bool RoomForFix(TrackScan& scan, bool tracing) {
  if (scan.stored < kMaxTrackPoints) return true;
  if (!scan.limitReached && tracing) TraceLimitMessage(*scan.track);
  scan.limitReached = true;
  ++scan.fixesPastLimit;
  return false;
}

void StoreFix(TrackScan& scan, double latitudeDeg, double longitudeDeg, double altitudeM,
              double dateDays, bool restart) {
  TrackPoint& entry = scan.track->table[scan.stored];
  entry.latitudeDeg = latitudeDeg;
  entry.longitudeDeg = longitudeDeg;
  entry.altitudeM = altitudeM;
  entry.dateDays = dateDays;
  entry.segmentCode = restart ? kRestartCode : 0;
  ++scan.stored;
}

// Takes a GPX point into the table and the trace, as a data line is taken.
void TakeGpxPoint(void* context, const GpxPoint& point) {
  TrackScan& scan = *static_cast<TrackScan*>(context);
  const bool tracing = Tracing(*scan.track);
  if (!RoomForFix(scan, tracing)) return;
  if (tracing) TraceGpxPoint(scan, point);
  StoreFix(scan, point.latitudeDeg, point.longitudeDeg, point.altitudeM, point.dateDays,
           point.restart);
}

// Takes a FIT record into the table and the trace, as a GPX point is taken: the trace of its
// four values as they stand.
void TakeFitFix(void* context, const FitFix& fix) {
  TrackScan& scan = *static_cast<TrackScan*>(context);
  Track& track = *scan.track;
  const bool tracing = Tracing(track);
  if (!RoomForFix(scan, tracing)) return;
  if (tracing) {
    ReserveTrace(track, kTraceLineReserve);
    TraceFixNumber(scan);
    for (double value : {fix.latitudeDeg, fix.longitudeDeg, fix.altitudeM, fix.dateDays}) {
      TraceNumber(track.room, value);
    }
  }
  StoreFix(scan, fix.latitudeDeg, fix.longitudeDeg, fix.altitudeM, fix.dateDays, fix.restart);
}

// Loads note how far they wrote the table, so that a clear knows how much of it to clear.
void NoteEntriesUsed(Track& track, int count) {
  if (count > track.entriesUsed) track.entriesUsed = count;
}

// The load of an XML file: a GPX or TCX track, or what is wrong with it. A read error is
// one, whatever the XML read before it; otherwise the document is ended where its bytes ended.
TrackLoad XmlResult(TrackScan& scan, TrackLoadStatus status, int error, bool byteLimitReached) {
  if (scan.noXmlReader == nullptr && status != kTrackReadFailed && scan.xmlState == kXmlGoing) {
    scan.xmlState = EndXml(scan.track->room.xml.stream);
  }
  NoteEntriesUsed(*scan.track, scan.stored);
  TrackLoad load = EmptyLoad(status, error);
  load.count = scan.stored;
  if (scan.noXmlReader != nullptr) {
    load.status = kTrackNoXmlReader;
    std::snprintf(load.problem, sizeof load.problem, "%s", scan.noXmlReader);
    return load;
  }
  load.limitReached = scan.limitReached;
  load.fixesInFile = FixesInFile(scan);
  if (status == kTrackReadFailed) return load;
  const GpxRead read = FinishGpxScan(scan.gpx, scan.xmlState);
  static_assert(sizeof scan.track->leftOut == sizeof read.notes);
  if (read.kml) load.format = kFormatKml;
  switch (read.status) {
    case kGpxRead:
      std::memcpy(scan.track->leftOut, read.notes, sizeof read.notes);
      load.untimedPoints = read.untimed;
      load.placelessPoints = read.offTheEarth;
      if (scan.stored == 0) load.status = kTrackNoFixes;
      // A file cut at the byte bound ends where its XML cannot: the points before the cut are
      // the track, as a cut track file's lines are.
      load.byteLimitReached = byteLimitReached;
      load.endsEarly = read.endsEarly && !byteLimitReached;
      return load;
    case kGpxNotGpx:
      load.status = kTrackOtherFormat;
      load.format = kFormatOtherXml;
      break;
    case kGpxNoReader:
      load.status = kTrackNoXmlReader;
      break;
    case kGpxNoTimes:
      load.status = kTrackNoTimes;
      break;
    case kGpxBadPoint:
    case kGpxBadXml:
      load.status = kTrackBadGpx;
      break;
  }
  load.limitReached = false;
  load.fixesInFile = read.points;
  load.problemLine = read.line;
  load.problemColumn = read.column;
  std::memcpy(load.problem, read.problem, sizeof load.problem);
  return load;
}

// The load of a FIT file: its records, or what is wrong with it and at which byte; what was left
// out, and a CRC that does not match, among the notes.
TrackLoad FitResult(TrackScan& scan, TrackLoadStatus status, int error, bool byteLimitReached) {
  NoteEntriesUsed(*scan.track, scan.stored);
  TrackLoad load = EmptyLoad(status, error);
  load.count = scan.stored;
  load.format = kFormatFit;
  load.limitReached = scan.limitReached;
  load.fixesInFile = FixesInFile(scan);
  if (status == kTrackReadFailed) return load;
  const FitRead read = FinishFitScan(scan.fitScan);
  char* notes = scan.track->leftOut;
  const std::size_t room = sizeof scan.track->leftOut;
  std::size_t length = 0;
  if (read.placeless > 0) {
    length += static_cast<std::size_t>(std::snprintf(notes + length, room - length,
                                                     "left out: %lld records without a position",
                                                     static_cast<long long>(read.placeless)));
  }
  if (read.untimed > 0 && length < room) {
    length += static_cast<std::size_t>(
        std::snprintf(notes + length, room - length, "%sleft out: %lld records without a time",
                      length > 0 ? "\n" : "", static_cast<long long>(read.untimed)));
  }
  if (read.crcMismatch && length < room) {
    std::snprintf(notes + length, room - length,
                  "%sa CRC of the file does not match its bytes: read as they are",
                  length > 0 ? "\n" : "");
  }
  load.untimedPoints = read.untimed;
  load.placelessPoints = read.placeless;
  if (read.status == kFitBad) {
    load.status = kTrackBadGpx;
    std::snprintf(load.problem, sizeof load.problem, "%s at byte %llu", read.problem,
                  static_cast<unsigned long long>(read.problemOffset));
    return load;
  }
  if (scan.stored == 0 && !scan.limitReached) {
    load.status = read.endsEarly ? kTrackNoFixes : kTrackNoTimes;
    return load;
  }
  load.byteLimitReached = byteLimitReached;
  load.endsEarly = read.endsEarly && !byteLimitReached;
  return load;
}

// The load a finished scan makes.
TrackLoad ScanResult(TrackScan& scan, TrackLoadStatus status, int error, bool byteLimitReached) {
  if (scan.xml) return XmlResult(scan, status, error, byteLimitReached);
  if (scan.fit) return FitResult(scan, status, error, byteLimitReached);
  NoteEntriesUsed(*scan.track, scan.stored);
  // Fewer than half of the lines that matter hold fixes: a README, a picture, random bytes.
  const int otherLines = scan.otherLines + (scan.brokenOff ? 1 : 0);
  const int fixLines = scan.stored - scan.blankLines - scan.otherLines;
  TrackLoad load = EmptyLoad(status, error);
  load.count = scan.stored;
  // Lines without a latitude and a longitude are no fixes: a file of blank lines holds none.
  if (status == kTrackLoaded && (fixLines < otherLines || fixLines <= 0)) {
    load.status = fixLines < otherLines ? kTrackNotATrack : kTrackNoFixes;
    if (load.status == kTrackNoFixes) load.count = 0;
    // NMEA sentences, a line each: at least half of the lines, blank ones aside.
    if (scan.nmeaLines > 0 && 2 * scan.nmeaLines >= scan.lineNumber - scan.blankLines) {
      load.status = kTrackOtherFormat;
      load.format = kFormatNmea;
    }
    return load;
  }
  load.limitReached = scan.limitReached;
  load.fixesInFile = FixesInFile(scan);
  load.byteLimitReached = byteLimitReached;
  return load;
}

}  // namespace

GrowingBytes::~GrowingBytes() {
  std::free(data);
}

void SetTrackTraceStream(Track& track, std::FILE* stream) {
  track.trace = TrackTrace{stream, nullptr, nullptr};
}

void SetTrackTraceWriter(Track& track, TrackTraceWriter writer, void* context) {
  track.trace = TrackTrace{nullptr, writer, context};
}

TrackLoad TryOpeningTrack(const char* path) {
  TrackFileHandle file;
  int error = 0;
  TrackLoadStatus refused = kTrackOpenFailed;
  if (!OpenTrackFile(path, &file, &refused, &error)) return EmptyLoad(refused, error);
  CloseTrackFile(file);
  return EmptyLoad(kTrackLoaded);
}

void KeepTrackLoads(Track& track, bool on) {
  KeptLoad& kept = track.kept;
  kept.keeping = on;
  kept.valid = false;
  if (!on) {
    FreeBytes(kept.bytes);
    FreeBytes(kept.trace);
  }
}

void ForgetLastLoad(Track& track) {
  track.kept.valid = false;
}

namespace {

// Reads the file in pieces into the scan. With keeping on, the bytes are kept as they are read;
// while a kept load is there, they are first only compared with it: as long as they are the
// same, nothing is scanned, and the load repeats the kept one when the file ends where that
// load stopped reading. From the first byte that differs the bytes read so far, which are the
// kept ones, are scanned as a full load, and reading goes on as one.
// Not inlined: the instruction counts dump callgrind's figures after each load (--dump-after).
[[gnu::noinline]] TrackLoad LoadFile(Track& track, const char* path) {
  TrackFileHandle file;
  int error = 0;
  TrackLoadStatus refused = kTrackOpenFailed;
  if (!OpenTrackFile(path, &file, &refused, &error)) {
    // Nothing was read, and the table is as the last load left it: that load stays kept.
    return EmptyLoad(refused, error, track.loadVersion);
  }
  KeptLoad& kept = track.kept;
  char* const readChunk = track.room.readChunk;
  TrackScan scan;
  StartScan(scan, track);
  bool keeping = kept.keeping;
  bool comparing = keeping && kept.valid;
  auto startScanning = [&](std::size_t keptBytes) {
    comparing = false;
    track.leftOut[0] = '\0';
    kept.valid = false;
    kept.bytes.size = keptBytes;
    kept.trace.size = 0;
    track.room.keepingTrace = keeping && Tracing(track);
    kept.traceKept = track.room.keepingTrace;
    AimTrace(track);
    if (keptBytes > 0) ScanBytes(scan, kept.bytes.data, keptBytes);
  };
  if (!comparing) startScanning(0);
  std::size_t at = 0;  // bytes read
  TrackReadEnd end = kReadToEndOfFile;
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
        kMaxTrackBytes - at < kTrackReadChunkSize ? kMaxTrackBytes - at : kTrackReadChunkSize;
    if (comparing && at < kept.bytes.size && kept.bytes.size - at < want) {
      want = kept.bytes.size - at;
    }
    // A load that keeps its bytes reads them straight to where they are kept; one that does not
    // reads XML straight to where the XML reader wants it.
    char* into = readChunk;
    if (keeping && !comparing && GrowBytes(kept.bytes, at + want)) {
      into = kept.bytes.data + at;
    } else if (!keeping && scan.xml && !scan.finished) {
      if (char* room = XmlRoomFor(track.room.xml.stream, want)) into = room;
    }
    long got = ReadTrackFile(file, into, want, &error);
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
    if (keeping && into == readChunk) {
      keeping = PutBytes(kept.bytes, at, readChunk, size);
    } else if (keeping) {
      kept.bytes.size = at + size;
    }
    ScanBytes(scan, into, size);
    at += size;
  }
  CloseTrackFile(file);
  bool sameBytes = false;
  if (comparing) {
    sameBytes = at == kept.bytes.size && end == kept.end;
    if (sameBytes && (kept.traceKept || !Tracing(track))) {
      if (Tracing(track)) RepeatTrace(track);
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
  EndTrace(track);
  load.version = sameBytes ? track.loadVersion : ++track.loadVersion;
  if (keeping && (load.status == kTrackLoaded || load.status == kTrackNoFixes)) {
    kept.valid = true;
    kept.end = end;
    kept.load = load;
  }
  return load;
}

TrackLoad LoadBytes(Track& track, const char* data, std::size_t size, std::size_t pieceSize) {
  track.kept.valid = false;
  const bool byteLimitReached = size > kMaxTrackBytes;
  if (byteLimitReached) size = kMaxTrackBytes;
  if (pieceSize == 0) pieceSize = size;
  TrackScan scan;
  StartScan(scan, track);
  track.leftOut[0] = '\0';
  for (std::size_t at = 0; at < size && !scan.finished; at += pieceSize) {
    ScanBytes(scan, data + at, size - at < pieceSize ? size - at : pieceSize);
  }
  FinishScan(scan);
  TrackLoad load = ScanResult(scan, kTrackLoaded, 0, byteLimitReached);
  EndTrace(track);
  load.version = ++track.loadVersion;
  return load;
}

}  // namespace

TrackLoad LoadTrack(Track& track, const TrackSource& source) {
  if (source.path != nullptr) return LoadFile(track, source.path);
  return LoadBytes(track, source.bytes, source.size, source.pieceSize);
}
