// FIT files, as watches and bike computers store activities, read as their bytes come: the file
// header and its CRC, definition and data messages in either byte order, compressed timestamps,
// developer fields skipped by their declared size, unknown messages and fields skipped. Each
// record message with a time and a position is handed over as a fix; a stop of the timer makes
// the next one a restart. Nothing is read outside the bytes given, and no message is kept whole:
// a field at a time, at most 255 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes 8 to 11 of a FIT file's header.
inline constexpr char kFitMark[] = ".FIT";
inline constexpr std::size_t kFitLeadSize = 12;  // the shortest header

// A fix of a FIT file: a record with a time and a position.
struct FitFix {
  double latitudeDeg;   // position_lat, semicircles x 180 / 2^31
  double longitudeDeg;  // position_long
  double altitudeM;     // enhanced_altitude, else altitude (/ 5 - 500); 0 without either
  double dateDays;      // timestamp, seconds since 1989-12-31 00:00 UTC, as a day count
  bool restart;         // the first record handed over after the timer stopped
};

// Each fix, handed over as soon as its record is read whole.
using FitFixTaker = void (*)(void* context, const FitFix& fix);

inline constexpr std::size_t kFitProblemSize = 160;

enum FitStatus {
  kFitRead,  // read to the end of its bytes; endsEarly tells whether they ended inside the file
  kFitBad,   // what cannot be read: problem says what, problemOffset at which byte
};

struct FitRead {
  FitStatus status;
  bool endsEarly;          // the bytes ended before the file's declared end: the records read whole
                           // before it are the walk
  bool crcMismatch;        // a header's or the file's CRC is not that of its bytes; read as it is
  std::int64_t fixes;      // records handed over
  std::int64_t placeless;  // records left out without a position (or one off the earth)
  std::int64_t untimed;    // records left out without a time
  std::uint64_t problemOffset;
  char problem[kFitProblemSize];
};

// What a message's definition says of its fields.
struct FitField {
  std::uint8_t number;
  std::uint8_t size;
  bool matters;  // a field the walk is read from (a time, a position, an altitude, an event's)
};
struct FitDefinition {
  bool defined;
  bool bigEndian;
  std::uint16_t global;  // the message's global number: 20 a record, 21 an event
  int fieldCount;
  FitField fields[255];
  std::uint32_t developerBytes;  // the developer fields' bytes after the fields, skipped
  std::uint32_t dataBytes;       // a data message's bytes after its header
};

// The state of one pass over a FIT file's bytes.
struct FitScan {
  FitFixTaker take;
  void* context;
  int phase;
  std::uint64_t offset;     // bytes taken of the file
  std::uint64_t fileStart;  // where the FIT file under way starts (files may follow each other)
  std::uint64_t dataEnd;    // where its data ends and its CRC starts
  std::uint16_t crc;        // of its bytes so far
  std::uint8_t gathered[5 + 255 * 3 + 1 + 255 * 3];
  std::size_t gatheredLength;
  std::size_t wanted;  // bytes the part under way needs in gathered
  std::uint32_t skip;  // bytes to pass over (developer fields, a header's extra bytes)
  int headerSize;
  bool developerFields;  // the definition under way declares developer fields
  int local;             // the local message type of the message under way
  int fieldIndex;        // the field of the data message under way
  // What the message under way said so far.
  bool hasTimestamp;
  std::uint32_t timestamp;
  bool hasLatitude, hasLongitude;
  std::int32_t latitude, longitude;
  bool hasAltitude, hasEnhancedAltitude;
  std::uint32_t altitude, enhancedAltitude;
  int eventKind, eventType;  // 255 where not given
  // The last timestamp any message gave, which compressed ones count on from.
  bool timeKnown;
  std::uint32_t lastTimestamp;
  bool stopped;  // the timer stopped since the last fix handed over
  // The day of the last fix's time, in seconds since 1899-12-30 at its start, and its count.
  std::int64_t dayStartSeconds;
  double dayIndex;
  FitDefinition definitions[16];
  FitRead read;
};

// Whether the first kFitLeadSize bytes of a file are those of a FIT header.
bool IsFitLead(const char* lead);

void StartFitScan(FitScan& scan, FitFixTaker take, void* context);

// Takes the next bytes of the file; after a problem, takes no more.
void FeedFit(FitScan& scan, const char* data, std::size_t size);

// The end of the bytes: what was read.
FitRead FinishFitScan(FitScan& scan);
