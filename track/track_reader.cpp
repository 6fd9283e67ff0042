#include "track/track_reader.h"

#include <cstring>

#include "track/decimal_text.h"
#include "track/track_table.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace {

constexpr int kHeaderLines = 6;
constexpr std::size_t kLineCapacity = 256;  // a line holds at most 254 characters
constexpr std::size_t kMaxLineLength = kLineCapacity - 2;
constexpr std::size_t kMaxColumnLength = 49;  // a column buffer holds 50 bytes
constexpr double kMetresPerFoot = 0.3048;
constexpr char kEndOfFileByte = 0x1A;
// Spelling and spacing kept: programs reading the trace depend on it staying byte for byte.
constexpr char kLimitMessage[] = "\nplease constract your point number less  than 5000\n";

constexpr std::size_t kReadChunkSize = 64 * 1024;
constexpr std::size_t kTraceCapacity = 64 * 1024;
constexpr std::size_t kTraceLineReserve = 32 + 4 * (kFixed8MaxLength + 3);

std::FILE* traceStream = stdout;

char readChunk[kReadChunkSize];
char traceText[kTraceCapacity];
std::size_t traceLength = 0;

// State of one pass over a file. The line keeps one raw character more than a line may
// hold, so that a carriage return before the line feed can still be dropped.
struct TrackScan {
  char line[kLineCapacity];
  std::size_t lineLength;
  bool lastWasCarriageReturn;
  int lineNumber;
  int stored;
  bool finished;  // the 0x1A byte or the point limit ended reading
};

void FlushTrace() {
#if defined(_WIN32)
  // The trace is the same bytes on every system: no CR before each LF.
  static std::FILE* binaryStream = nullptr;
  if (traceStream != nullptr && traceStream != binaryStream) {
    _setmode(_fileno(traceStream), _O_BINARY);
    binaryStream = traceStream;
  }
#endif
  if (traceLength != 0 && traceStream != nullptr) {
    std::fwrite(traceText, 1, traceLength, traceStream);
  }
  traceLength = 0;
}

// Each load's trace reaches the stream whole when the load ends.
void EndTrace() {
  FlushTrace();
  if (traceStream != nullptr) std::fflush(traceStream);
}

void ReserveTrace(std::size_t bytes) {
  if (traceLength + bytes > kTraceCapacity) FlushTrace();
}

void TraceLineNumber(int number) {
  std::memcpy(traceText + traceLength, "\n point ", 8);
  traceLength += 8;
  traceLength += FormatInteger(number, traceText + traceLength);
}

void TraceValue(double value) {
  char* out = traceText + traceLength;
  out[0] = ' ';
  out[1] = ' ';
  out += 2;
  out += FormatFixed8(value, out);
  *out++ = ' ';
  traceLength = static_cast<std::size_t>(out - traceText);
}

// Splits a data line at its commas and stores columns 1, 2, 4 and 5 into entry.
void StoreDataLine(const char* line, std::size_t length, TrackPoint& entry, bool tracing) {
  const char* column = line;
  const char* end = line + length;
  for (int number = 1; number <= 5; ++number) {
    const char* comma = static_cast<const char*>(std::memchr(column, ',', end - column));
    const char* columnEnd = comma != nullptr ? comma : end;
    std::size_t columnLength = static_cast<std::size_t>(columnEnd - column);
    if (columnLength > kMaxColumnLength) columnLength = kMaxColumnLength;
    double* field = nullptr;
    double value = 0;
    switch (number) {
      case 1:
        field = &entry.latitudeDeg;
        value = ParseDecimal(column, columnLength);
        break;
      case 2:
        field = &entry.longitudeDeg;
        value = ParseDecimal(column, columnLength);
        break;
      case 4:
        field = &entry.altitudeM;
        value = ParseDecimal(column, columnLength) * kMetresPerFoot;
        break;
      case 5:
        field = &entry.dateDays;
        value = ParseDecimal(column, columnLength);
        break;
      default:
        break;
    }
    if (field != nullptr) {
      *field = value;
      if (tracing) TraceValue(value);
    }
    if (comma == nullptr) break;
    column = comma + 1;
  }
}

void EndLine(TrackScan& scan) {
  ++scan.lineNumber;
  bool dataLine = scan.lineNumber > kHeaderLines;
  bool tracing = traceStream != nullptr;
  if (dataLine && scan.stored == kMaxTrackPoints) {
    if (tracing) {
      ReserveTrace(sizeof kLimitMessage);
      std::memcpy(traceText + traceLength, kLimitMessage, sizeof kLimitMessage - 1);
      traceLength += sizeof kLimitMessage - 1;
    }
    scan.finished = true;
    return;
  }
  if (tracing) {
    ReserveTrace(kTraceLineReserve);
    TraceLineNumber(scan.lineNumber - kHeaderLines);
  }
  if (dataLine) {
    std::size_t length = scan.lineLength;
    if (scan.lastWasCarriageReturn && length < kLineCapacity - 1) --length;
    if (length > kMaxLineLength) length = kMaxLineLength;
    StoreDataLine(scan.line, length, TrackTable[scan.stored], tracing);
    ++scan.stored;
  }
  scan.lineLength = 0;
  scan.lastWasCarriageReturn = false;
}

void AppendToLine(TrackScan& scan, const char* text, std::size_t length) {
  if (length == 0) return;
  std::size_t room = kLineCapacity - 1 - scan.lineLength;
  std::size_t kept = length < room ? length : room;
  std::memcpy(scan.line + scan.lineLength, text, kept);
  scan.lineLength += kept;
  scan.lastWasCarriageReturn = text[length - 1] == '\r';
}

// Takes the next bytes of the file; sets scan.finished once no more are wanted.
void ScanBytes(TrackScan& scan, const char* data, std::size_t size) {
  const char* endOfFile = static_cast<const char*>(std::memchr(data, kEndOfFileByte, size));
  const char* end = endOfFile != nullptr ? endOfFile : data + size;
  const char* p = data;
  while (p < end && !scan.finished) {
    const char* lineFeed = static_cast<const char*>(std::memchr(p, '\n', end - p));
    if (lineFeed == nullptr) {
      AppendToLine(scan, p, static_cast<std::size_t>(end - p));
      break;
    }
    AppendToLine(scan, p, static_cast<std::size_t>(lineFeed - p));
    EndLine(scan);
    p = lineFeed + 1;
  }
  if (endOfFile != nullptr) scan.finished = true;
}

void StartScan(TrackScan& scan) {
  scan.lineLength = 0;
  scan.lastWasCarriageReturn = false;
  scan.lineNumber = 0;
  scan.stored = 0;
  scan.finished = false;
}

#if defined(_WIN32)
using FileHandle = HANDLE;
bool OpenForReading(const char* path, FileHandle* file) {
  *file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return *file != INVALID_HANDLE_VALUE;
}
// Bytes read, 0 at the end of the file, -1 on a read error.
long ReadSome(FileHandle file, char* buffer, std::size_t size) {
  DWORD got = 0;
  if (!ReadFile(file, buffer, static_cast<DWORD>(size), &got, nullptr)) return -1;
  return static_cast<long>(got);
}
void CloseFile(FileHandle file) {
  CloseHandle(file);
}
#else
using FileHandle = int;
bool OpenForReading(const char* path, FileHandle* file) {
  *file = open(path, O_RDONLY | O_CLOEXEC);
  return *file >= 0;
}
long ReadSome(FileHandle file, char* buffer, std::size_t size) {
  for (;;) {
    ssize_t got = read(file, buffer, size);
    if (got >= 0) return static_cast<long>(got);
    if (errno != EINTR) return -1;
  }
}
void CloseFile(FileHandle file) {
  close(file);
}
#endif

}  // namespace

void SetTrackTraceStream(std::FILE* stream) {
  traceStream = stream;
}

namespace {

TrackLoad LoadFile(const char* path) {
  FileHandle file;
  if (!OpenForReading(path, &file)) return {0, kTrackOpenFailed};
  TrackScan scan;
  StartScan(scan);
  TrackLoadStatus status = kTrackLoaded;
  while (!scan.finished) {
    long got = ReadSome(file, readChunk, sizeof readChunk);
    if (got < 0) status = kTrackReadFailed;
    if (got <= 0) break;
    ScanBytes(scan, readChunk, static_cast<std::size_t>(got));
  }
  CloseFile(file);
  EndTrace();
  return {scan.stored, status};
}

TrackLoad LoadBytes(const char* data, std::size_t size, std::size_t pieceSize) {
  if (pieceSize == 0) pieceSize = size;
  TrackScan scan;
  StartScan(scan);
  for (std::size_t at = 0; at < size && !scan.finished; at += pieceSize) {
    ScanBytes(scan, data + at, size - at < pieceSize ? size - at : pieceSize);
  }
  EndTrace();
  return {scan.stored, kTrackLoaded};
}

}  // namespace

TrackLoad LoadTrack(const TrackSource& source) {
  if (source.path != nullptr) return LoadFile(source.path);
  return LoadBytes(source.bytes, source.size, source.pieceSize);
}
