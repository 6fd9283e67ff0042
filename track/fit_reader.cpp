#include "track/fit_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The parts of a FIT file, in the order they come.
enum FitPhase {
  kHeaderSize,       // the header's first byte, its size
  kHeaderRest,       // the rest of its first 14 bytes
  kHeaderExtra,      // header bytes past 14, passed over
  kNextHeader,       // after a file's CRC: another file's first 12 bytes, or the end
  kRecordHeader,     // a message's first byte
  kDefinitionFixed,  // reserved, byte order, global number, field count
  kDefinitionFields,
  kDeveloperCount,
  kDeveloperFields,
  kDataField,  // a field of a data message that matters, gathered
  kDataSkip,   // one that does not, or the developer fields, passed over
  kFileCrc,    // the two bytes after the data
  kStopped,    // read no further: a problem, or bytes after a file that begin none
};

constexpr std::uint16_t kRecordMessage = 20;
constexpr std::uint16_t kEventMessage = 21;
constexpr std::uint8_t kTimestampField = 253;
constexpr std::uint8_t kLatitudeField = 0;   // record: position_lat
constexpr std::uint8_t kLongitudeField = 1;  // record: position_long
constexpr std::uint8_t kAltitudeField = 2;   // record: altitude
constexpr std::uint8_t kEnhancedAltitudeField = 78;
constexpr std::uint8_t kEventField = 0;      // event: event, 0 the timer
constexpr std::uint8_t kEventTypeField = 1;  // event: event_type
constexpr int kNotGiven = 255;

constexpr std::int32_t kInvalidPosition = 0x7FFFFFFF;
constexpr std::uint32_t kInvalidUint32 = 0xFFFFFFFF;
constexpr std::uint32_t kInvalidUint16 = 0xFFFF;

// 1989-12-31 00:00 UTC, where FIT counts its seconds from, in days since 1899-12-30.
constexpr std::int64_t kFitEpochDay = 32873;
constexpr std::int64_t kSecondsPerDay = 86400;

// The CRC of FIT files (the reflected polynomial 0xA001, from 0): one's entry for a byte, and
// two's for a byte followed by a zero byte, so that two bytes take a step. The CRC is linear
// in its bits: two bytes a and b after crc c give two[(c ^ a) & 0xFF] ^ one[(c >> 8) ^ b].
struct CrcTables {
  std::uint16_t one[256];
  std::uint16_t two[256];
  constexpr CrcTables() : one(), two() {
    for (int byte = 0; byte < 256; ++byte) {
      std::uint16_t crc = static_cast<std::uint16_t>(byte);
      for (int bit = 0; bit < 8; ++bit) {
        crc = static_cast<std::uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
      }
      one[byte] = crc;
    }
    for (int byte = 0; byte < 256; ++byte) {
      two[byte] = static_cast<std::uint16_t>((one[byte] >> 8) ^ one[one[byte] & 0xFF]);
    }
  }
};
constexpr CrcTables kCrc;

std::uint16_t CrcOfBytes(std::uint16_t crc, const std::uint8_t* bytes, std::size_t size) {
  std::size_t i = 0;
  for (; i + 2 <= size; i += 2) {
    const unsigned x = crc ^ (bytes[i] | static_cast<unsigned>(bytes[i + 1]) << 8);
    crc = static_cast<std::uint16_t>(kCrc.two[x & 0xFF] ^ kCrc.one[x >> 8]);
  }
  if (i < size) crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrc.one[(crc ^ bytes[i]) & 0xFF]);
  return crc;
}

std::uint32_t Unsigned(const std::uint8_t* bytes, std::size_t size, bool bigEndian) {
  if (size == 4) {
    return bigEndian ? std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                           std::uint32_t{bytes[2]} << 8 | bytes[3]
                     : std::uint32_t{bytes[3]} << 24 | std::uint32_t{bytes[2]} << 16 |
                           std::uint32_t{bytes[1]} << 8 | bytes[0];
  }
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t byte = bytes[bigEndian ? i : size - 1 - i];
    value = value << 8 | byte;
  }
  return value;
}

void Refuse(FitScan& scan, std::uint64_t offset, const char* format, long long value = 0) {
  FitRead& read = scan.read;
  read.status = kFitBad;
  read.problemOffset = offset;
  std::snprintf(read.problem, sizeof read.problem, format, value);
  scan.phase = kStopped;
}

void Gather(FitScan& scan, FitPhase phase, std::size_t bytes) {
  scan.phase = phase;
  scan.wanted = bytes;
  scan.gatheredLength = 0;
}

void Skip(FitScan& scan, FitPhase phase, std::uint32_t bytes) {
  scan.phase = phase;
  scan.skip = bytes;
  scan.gatheredLength = 0;
  scan.wanted = 0;
}

bool InMessage(int phase) {
  return phase >= kRecordHeader && phase <= kDataSkip;
}

// The next message, or the file's CRC where its data ends.
void NextMessage(FitScan& scan) {
  if (scan.offset >= scan.dataEnd) {
    Gather(scan, kFileCrc, 2);
  } else {
    Gather(scan, kRecordHeader, 1);
  }
}

void TakeRecord(FitScan& scan) {
  FitRead& read = scan.read;
  if (!scan.hasTimestamp) {
    ++read.untimed;
    return;
  }
  if (!scan.hasLatitude || !scan.hasLongitude || scan.latitude == kInvalidPosition ||
      scan.longitude == kInvalidPosition) {
    ++read.placeless;  // a record of heart rate or power alone, or one before the first fix
    return;
  }
  FitFix fix{};
  // Both steps are exact: the product has at most 39 bits, and 2^31 is a power of two.
  fix.latitudeDeg = static_cast<double>(scan.latitude) * 180.0 / 2147483648.0;
  fix.longitudeDeg = static_cast<double>(scan.longitude) * 180.0 / 2147483648.0;
  if (!(fix.latitudeDeg >= -90 && fix.latitudeDeg <= 90 && fix.longitudeDeg >= -180 &&
        fix.longitudeDeg <= 180)) {
    ++read.placeless;
    scan.stopped = true;  // as a GPX point off the earth: the next fix starts anew
    return;
  }
  if (scan.hasEnhancedAltitude && scan.enhancedAltitude != kInvalidUint32) {
    fix.altitudeM = static_cast<double>(scan.enhancedAltitude) / 5 - 500;
  } else if (scan.hasAltitude && scan.altitude != kInvalidUint16) {
    fix.altitudeM = static_cast<double>(scan.altitude) / 5 - 500;
  }
  // As a GPX time of the same second makes it: the day's count and the second of the day.
  const std::int64_t seconds = kFitEpochDay * kSecondsPerDay + scan.timestamp;
  if (!(seconds >= scan.dayStartSeconds && seconds - scan.dayStartSeconds < kSecondsPerDay)) {
    scan.dayStartSeconds = seconds - seconds % kSecondsPerDay;
    scan.dayIndex = static_cast<double>(seconds / kSecondsPerDay);
  }
  fix.dateDays = scan.dayIndex + static_cast<double>(seconds - scan.dayStartSeconds) /
                                     static_cast<double>(kSecondsPerDay);
  fix.restart = scan.stopped && read.fixes > 0;
  scan.stopped = false;
  ++read.fixes;
  scan.take(scan.context, fix);
}

void EndDataMessage(FitScan& scan) {
  const FitDefinition& definition = scan.definitions[scan.local];
  if (scan.hasTimestamp) {
    scan.timeKnown = true;
    scan.lastTimestamp = scan.timestamp;
  }
  if (definition.global == kRecordMessage) {
    TakeRecord(scan);
  } else if (definition.global == kEventMessage && scan.eventKind == 0) {
    // The timer: stop, stop all, stop and disable (all) pause the walk until it starts again.
    const int type = scan.eventType;
    if (type == 1 || type == 4 || type == 8 || type == 9) scan.stopped = true;
  }
  NextMessage(scan);
}

bool FieldMatters(const FitDefinition& definition, std::uint8_t number) {
  if (number == kTimestampField) return true;
  if (definition.global == kRecordMessage) {
    return number == kLatitudeField || number == kLongitudeField || number == kAltitudeField ||
           number == kEnhancedAltitudeField;
  }
  return definition.global == kEventMessage && (number == kEventField || number == kEventTypeField);
}

// The next field of the data message under way, or its developer fields, or its end.
void NextField(FitScan& scan) {
  const FitDefinition& definition = scan.definitions[scan.local];
  if (scan.fieldIndex < definition.fieldCount) {
    const FitField field = definition.fields[scan.fieldIndex];
    if (field.matters) {
      Gather(scan, kDataField, field.size);
    } else {
      Skip(scan, kDataSkip, field.size);
    }
    return;
  }
  if (scan.fieldIndex == definition.fieldCount && definition.developerBytes > 0) {
    scan.fieldIndex = definition.fieldCount + 1;
    Skip(scan, kDataSkip, definition.developerBytes);
    return;
  }
  EndDataMessage(scan);
}

// A field that matters of the data message under way, its bytes at hand.
void TakeFieldBytes(FitScan& scan, const FitDefinition& definition, FitField field,
                    const std::uint8_t* bytes) {
  const bool big = definition.bigEndian;
  // A field whose size is no multiple of its value's is an array: its first value counts.
  const std::size_t size = field.size;
  if (field.number == kTimestampField && size >= 4) {
    const std::uint32_t value = Unsigned(bytes, 4, big);
    if (value != kInvalidUint32) {
      scan.hasTimestamp = true;
      scan.timestamp = value;
    }
  } else if (definition.global == kRecordMessage) {
    if (field.number == kLatitudeField && size >= 4) {
      scan.hasLatitude = true;
      scan.latitude = static_cast<std::int32_t>(Unsigned(bytes, 4, big));
    } else if (field.number == kLongitudeField && size >= 4) {
      scan.hasLongitude = true;
      scan.longitude = static_cast<std::int32_t>(Unsigned(bytes, 4, big));
    } else if (field.number == kAltitudeField && size >= 2) {
      scan.hasAltitude = true;
      scan.altitude = Unsigned(bytes, 2, big);
    } else if (field.number == kEnhancedAltitudeField && size >= 4) {
      scan.hasEnhancedAltitude = true;
      scan.enhancedAltitude = Unsigned(bytes, 4, big);
    }
  } else if (field.number == kEventField) {
    scan.eventKind = bytes[0];
  } else if (field.number == kEventTypeField) {
    scan.eventType = bytes[0];
  }
}

void TakeField(FitScan& scan) {
  const FitDefinition& definition = scan.definitions[scan.local];
  TakeFieldBytes(scan, definition, definition.fields[scan.fieldIndex], scan.gathered);
}

// A message's first byte: a definition, a data message, or a data message whose header holds
// its time as an offset in seconds from the last.
// Starts a data message of the header: nothing said yet but, with a compressed header, its time.
void StartDataMessage(FitScan& scan, std::uint8_t header) {
  scan.hasTimestamp = scan.hasLatitude = scan.hasLongitude = false;
  scan.hasAltitude = scan.hasEnhancedAltitude = false;
  scan.eventKind = scan.eventType = kNotGiven;
  if (header & 0x80) {
    scan.local = (header >> 5) & 0x3;
    const std::uint32_t offset = header & 0x1F;
    if (scan.timeKnown) {
      // Five bits of seconds: past the last time's own, or once round after it.
      std::uint32_t time = (scan.lastTimestamp & ~std::uint32_t{0x1F}) + offset;
      if (offset < (scan.lastTimestamp & 0x1F)) time += 0x20;
      scan.hasTimestamp = true;
      scan.timestamp = time;
    }
  } else {
    scan.local = header & 0x0F;
  }
}

void TakeRecordHeader(FitScan& scan) {
  const std::uint8_t header = scan.gathered[0];
  const std::uint64_t at = scan.offset - 1;
  if (header & 0x80) {
    StartDataMessage(scan, header);
  } else if (header & 0x40) {
    scan.local = header & 0x0F;
    scan.developerFields = (header & 0x20) != 0;
    Gather(scan, kDefinitionFixed, 5);
    return;
  } else {
    StartDataMessage(scan, header);
  }
  if (!scan.definitions[scan.local].defined) {
    Refuse(scan, at, "a data message of local type %lld without a definition", scan.local);
    return;
  }
  scan.fieldIndex = 0;
  NextField(scan);
}

void EndDefinition(FitScan& scan) {
  FitDefinition& definition = scan.definitions[scan.local];
  std::uint32_t bytes = definition.developerBytes;
  for (int i = 0; i < definition.fieldCount; ++i) bytes += definition.fields[i].size;
  definition.dataBytes = bytes;
  definition.defined = true;
  NextMessage(scan);
}

// A data message whose bytes are all at hand, read where they are: its fields that matter
// taken, the others passed over. False where it is not one (a definition, a message not
// defined, or one that the bytes or the data end before), which the parts then read.
bool TakeWholeMessage(FitScan& scan, const std::uint8_t* p, const std::uint8_t* end) {
  const std::uint8_t header = p[0];
  if ((header & 0xC0) == 0x40) return false;
  const int local = header & 0x80 ? (header >> 5) & 0x3 : header & 0x0F;
  const FitDefinition& definition = scan.definitions[local];
  const std::size_t size = 1 + static_cast<std::size_t>(definition.dataBytes);
  if (!definition.defined || static_cast<std::size_t>(end - p) < size ||
      scan.offset + size > scan.dataEnd) {
    return false;
  }
  scan.crc = CrcOfBytes(scan.crc, p, size);
  scan.offset += size;
  StartDataMessage(scan, header);
  const std::uint8_t* field = p + 1;
  for (int i = 0; i < definition.fieldCount; ++i) {
    const FitField f = definition.fields[i];
    if (f.matters) TakeFieldBytes(scan, definition, f, field);
    field += f.size;
  }
  EndDataMessage(scan);
  return true;
}

void TakeDefinitionFields(FitScan& scan) {
  FitDefinition& definition = scan.definitions[scan.local];
  for (int i = 0; i < definition.fieldCount; ++i) {
    const std::uint8_t* field = scan.gathered + 3 * i;
    if (field[1] == 0) {
      Refuse(scan, scan.offset - scan.gatheredLength + 3 * static_cast<std::uint64_t>(i),
             "a field of no bytes (field %lld of its definition)", i + 1);
      return;
    }
    definition.fields[i] = FitField{field[0], field[1], FieldMatters(definition, field[0])};
  }
  if (scan.developerFields) {
    Gather(scan, kDeveloperCount, 1);
  } else {
    EndDefinition(scan);
  }
}

void TakeHeader(FitScan& scan) {
  const std::uint8_t* header = scan.gathered;
  const std::uint64_t at = scan.fileStart;
  if (std::memcmp(header + 8, kFitMark, 4) != 0) {
    Refuse(scan, at + 8, "no \".FIT\" in the header");
    return;
  }
  const std::uint32_t dataSize = Unsigned(header + 4, 4, false);
  if (scan.headerSize >= 14) {
    const std::uint16_t crc = CrcOfBytes(0, header, 12);
    const std::uint16_t stated = static_cast<std::uint16_t>(Unsigned(header + 12, 2, false));
    if (stated != 0 && stated != crc) scan.read.crcMismatch = true;
  }
  scan.dataEnd = at + static_cast<std::uint64_t>(scan.headerSize) + dataSize;
  for (FitDefinition& definition : scan.definitions) definition.defined = false;
  if (scan.headerSize > 14) {
    Skip(scan, kHeaderExtra, static_cast<std::uint32_t>(scan.headerSize - 14));
  } else {
    NextMessage(scan);
  }
}

// A header's first byte, its size, is gathered (and maybe more of it): the rest of its first 14
// bytes are wanted, unless they are at hand already.
void StartHeader(FitScan& scan) {
  scan.headerSize = scan.gathered[0];
  if (scan.headerSize < 12) {
    Refuse(scan, scan.fileStart, "a FIT header of %lld bytes", scan.headerSize);
    return;
  }
  scan.wanted = static_cast<std::size_t>(std::min(scan.headerSize, 14));
  scan.phase = kHeaderRest;
  if (scan.wanted == scan.gatheredLength) TakeHeader(scan);
}

// The part under way is whole: what it says, and what comes next.
void Complete(FitScan& scan) {
  const std::uint8_t* g = scan.gathered;
  switch (scan.phase) {
    case kHeaderSize:
      StartHeader(scan);
      return;
    case kHeaderRest:
      TakeHeader(scan);
      return;
    case kNextHeader:
      if (std::memcmp(g + 8, kFitMark, 4) != 0) {
        scan.phase = kStopped;  // what follows a whole file begins none: the walk ends there
        return;
      }
      StartHeader(scan);
      return;
    case kRecordHeader:
      TakeRecordHeader(scan);
      return;
    case kDefinitionFixed: {
      if (g[1] > 1) {
        Refuse(scan, scan.offset - 4, "a byte order of %lld (0 or 1)", g[1]);
        return;
      }
      FitDefinition& definition = scan.definitions[scan.local];
      definition.defined = false;
      definition.bigEndian = g[1] == 1;
      definition.global = static_cast<std::uint16_t>(Unsigned(g + 2, 2, definition.bigEndian));
      definition.fieldCount = g[4];
      definition.developerBytes = 0;
      if (definition.fieldCount > 0) {
        Gather(scan, kDefinitionFields, 3 * static_cast<std::size_t>(definition.fieldCount));
      } else {
        TakeDefinitionFields(scan);
      }
      return;
    }
    case kDefinitionFields:
      TakeDefinitionFields(scan);
      return;
    case kDeveloperCount:
      if (g[0] > 0) {
        Gather(scan, kDeveloperFields, 3 * static_cast<std::size_t>(g[0]));
      } else {
        EndDefinition(scan);
      }
      return;
    case kDeveloperFields: {
      std::uint32_t bytes = 0;
      for (std::size_t i = 0; i < scan.gatheredLength; i += 3) bytes += g[i + 1];
      scan.definitions[scan.local].developerBytes = bytes;
      EndDefinition(scan);
      return;
    }
    case kDataField:
      TakeField(scan);
      ++scan.fieldIndex;
      NextField(scan);
      return;
    case kFileCrc: {
      const std::uint16_t stated = static_cast<std::uint16_t>(Unsigned(g, 2, false));
      if (stated != scan.crc) scan.read.crcMismatch = true;
      scan.fileStart = scan.offset;
      scan.crc = 0;
      Gather(scan, kNextHeader, kFitLeadSize);
      return;
    }
    default:
      return;
  }
}

// A part passed over is behind: what comes next.
void Passed(FitScan& scan) {
  if (scan.phase == kHeaderExtra) {
    NextMessage(scan);
  } else if (scan.phase == kDataSkip) {
    ++scan.fieldIndex;
    NextField(scan);
  }
}

}  // namespace

bool IsFitLead(const char* lead) {
  return std::memcmp(lead + 8, kFitMark, 4) == 0;
}

void StartFitScan(FitScan& scan, FitFixTaker take, void* context) {
  scan.take = take;
  scan.context = context;
  scan.offset = 0;
  scan.fileStart = 0;
  scan.dataEnd = 0;
  scan.crc = 0;
  scan.skip = 0;
  scan.timeKnown = false;
  scan.lastTimestamp = 0;
  scan.stopped = false;
  scan.dayStartSeconds = -1;  // no day yet: seconds are never below 0
  scan.dayIndex = 0;
  for (FitDefinition& definition : scan.definitions) definition.defined = false;
  scan.read = FitRead{};
  scan.read.status = kFitRead;
  Gather(scan, kHeaderSize, 1);
}

void FeedFit(FitScan& scan, const char* data, std::size_t size) {
  const std::uint8_t* p = reinterpret_cast<const std::uint8_t*>(data);
  const std::uint8_t* const end = p + size;
  while (p < end && scan.phase != kStopped) {
    if (scan.phase == kRecordHeader && TakeWholeMessage(scan, p, end)) {
      p += 1 + scan.definitions[scan.local].dataBytes;
      continue;
    }
    // Every part has a byte at least: fields of no bytes are refused with their definition.
    std::size_t take = scan.skip > 0 ? scan.skip : scan.wanted - scan.gatheredLength;
    take = std::min(take, static_cast<std::size_t>(end - p));
    if (InMessage(scan.phase) && scan.offset + take > scan.dataEnd) {
      Refuse(scan, scan.dataEnd, "a message that runs past the end of the data");
      break;
    }
    if (scan.phase != kFileCrc) scan.crc = CrcOfBytes(scan.crc, p, take);
    if (scan.skip > 0) {
      scan.skip -= static_cast<std::uint32_t>(take);
      p += take;
      scan.offset += take;
      if (scan.skip == 0) Passed(scan);
      continue;
    }
    std::memcpy(scan.gathered + scan.gatheredLength, p, take);
    scan.gatheredLength += take;
    p += take;
    scan.offset += take;
    if (scan.gatheredLength == scan.wanted) Complete(scan);
  }
}

FitRead FinishFitScan(FitScan& scan) {
  FitRead read = scan.read;
  // Whole where the bytes ended after a file's CRC: fewer bytes after it than a header's are
  // taken for padding, as more that begin none are.
  const bool betweenFiles = scan.phase == kStopped || scan.phase == kNextHeader;
  if (read.status == kFitRead && !betweenFiles) read.endsEarly = true;
  return read;
}
