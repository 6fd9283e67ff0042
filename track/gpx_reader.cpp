#include "track/gpx_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "track/day_count.h"

namespace {

// Days from 1899-12-30, the day count's day 0, to 1970-01-01.
constexpr std::int64_t kUnixEpochDay = 25569;
constexpr std::int64_t kSecondsPerDay = 86400;

// Reads count digits at *p as a number; false unless all are digits.
bool Digits(const char*& p, const char* end, int count, int* value) {
  // Checking the room first keeps the loop inside the text. On failure neither p nor *value
  // changes.
  if (end - p < count) return false;
  int number = 0;
  for (int i = 0; i < count; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    number = number * 10 + (p[i] - '0');
  }
  p += count;
  *value = number;
  return true;
}

bool Take(const char*& p, const char* end, char c) {
  if (p == end || *p != c) return false;
  ++p;
  return true;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Two digits at p as a number, or -1.
int TwoDigits(const char* p) {
  const unsigned tens = static_cast<unsigned char>(p[0]) - static_cast<unsigned>('0');
  const unsigned ones = static_cast<unsigned char>(p[1]) - static_cast<unsigned>('0');
  return tens > 9 || ones > 9 ? -1 : static_cast<int>(tens * 10 + ones);
}

// The date, hour and minute "YYYY-MM-DDTHH:MM:" (T also t or a blank) in the 17 characters at
// p, as the seconds of that minute's start since 1899-12-30; false for any other shape, or a
// date or time that does not exist.
bool ReadMinute(const char* p, std::int64_t* seconds) {
  const int century = TwoDigits(p);
  const int yearOfCentury = TwoDigits(p + 2);
  const int month = TwoDigits(p + 5);
  const int day = TwoDigits(p + 8);
  const int hour = TwoDigits(p + 11);
  const int minute = TwoDigits(p + 14);
  if ((century | yearOfCentury | month | day | hour | minute) < 0 || p[4] != '-' || p[7] != '-' ||
      (p[10] != 'T' && p[10] != 't' && p[10] != ' ') || p[13] != ':' || p[16] != ':') {
    return false;
  }
  const int year = century * 100 + yearOfCentury;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 24 || minute > 59) return false;
  // A date that exists comes back as it went: 2023-02-29 comes back as 2023-03-01.
  const std::int64_t dayNumber = DaysFromCivil(year, month, day);
  int sameYear = 0;
  int sameMonth = 0;
  int sameDay = 0;
  CivilFromDays(dayNumber, &sameYear, &sameMonth, &sameDay);
  if (sameYear != year || sameMonth != month || sameDay != day) return false;
  *seconds = (dayNumber + kUnixEpochDay) * kSecondsPerDay + hour * 3600 + minute * 60;
  return true;
}

}  // namespace

bool DaysOfIsoTime(const char* text, std::size_t length, double* days, IsoMinute* last) {
  const char* p = text;
  const char* end = text + length;
  while (p < end && IsBlank(*p)) ++p;
  while (end > p && IsBlank(end[-1])) --end;
  constexpr std::ptrdiff_t kMinute = 17;
  if (end - p < kMinute + 2) return false;
  const char* const start = p;
  std::int64_t minuteStart = 0;
  if (last != nullptr && last->known && std::memcmp(p, last->text, kMinute) == 0) {
    minuteStart = last->seconds;
  } else {
    if (!ReadMinute(p, &minuteStart)) return false;
    // 24:00 is the end of its day: its minute ends there, and no later second belongs to it.
    if (last != nullptr && TwoDigits(p + 11) < 24) {
      last->known = true;
      std::memcpy(last->text, p, kMinute);
      last->seconds = minuteStart;
    }
  }
  const bool endOfDay = TwoDigits(p + 11) == 24;
  const int second = TwoDigits(p + kMinute);
  if (second < 0 || second > 60) return false;
  p += kMinute + 2;
  // The fraction of the second: its digits as a whole number over a power of ten, both exact.
  double fraction = 0;
  if (p < end && (*p == '.' || *p == ',')) {
    ++p;
    std::uint64_t digits = 0;
    int count = 0;
    while (p < end && *p >= '0' && *p <= '9') {
      if (count < 15) {
        digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
        ++count;
      }
      ++p;
    }
    if (count == 0) return false;
    fraction = static_cast<double>(digits) / static_cast<double>(kPowersOfTen[count]);
  }
  int offsetSeconds = 0;
  if (p < end && (*p == 'Z' || *p == 'z')) {
    ++p;
  } else if (p < end && (*p == '+' || *p == '-')) {
    const int sign = *p == '-' ? -1 : 1;
    ++p;
    int offsetHours, offsetMinutes = 0;
    if (!Digits(p, end, 2, &offsetHours)) return false;
    if (p < end) {
      Take(p, end, ':');
      if (!Digits(p, end, 2, &offsetMinutes)) return false;
    }
    if (offsetHours > 23 || offsetMinutes > 59) return false;
    offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
  }
  if (p != end) return false;
  // 24:00:00 is the end of its day, with nothing after it.
  if (endOfDay && (TwoDigits(start + 14) != 0 || second != 0 || fraction != 0)) return false;
  const std::int64_t seconds = minuteStart + second - offsetSeconds;
  std::int64_t dayIndex = seconds / kSecondsPerDay;
  std::int64_t secondOfDay = seconds % kSecondsPerDay;
  if (secondOfDay < 0) {
    secondOfDay += kSecondsPerDay;
    --dayIndex;
  }
  *days = static_cast<double>(dayIndex) +
          (static_cast<double>(secondOfDay) + fraction) / static_cast<double>(kSecondsPerDay);
  return true;
}

namespace {

template <std::size_t N>
bool Named(const char* name, std::size_t length, const char (&literal)[N]) {
  return length == N - 1 && std::memcmp(name, literal, N - 1) == 0;
}

void ClearValue(GpxValueText& value) {
  value.length = 0;
  value.tooLong = false;
}

// Appends text to value: blanks before its first character are dropped, and so are blanks that
// do not fit; anything else that does not fit makes it too long.
void AppendValue(GpxValueText& value, const char* text, std::size_t length) {
  if (value.length == 0 && length <= kGpxNumberRoom && length > 0 && !IsBlank(text[0])) {
    std::memcpy(value.bytes, text, length);  // the usual text: whole, in one piece
    value.length = length;
    return;
  }
  if (value.length == 0) {
    while (length > 0 && IsBlank(*text)) {
      ++text;
      --length;
    }
  }
  const std::size_t room = kGpxNumberRoom - value.length;
  const std::size_t fits = length < room ? length : room;
  std::memmove(value.bytes + value.length, text, fits);
  value.length += fits;
  for (std::size_t i = fits; i < length && !value.tooLong; ++i) {
    if (!IsBlank(text[i])) value.tooLong = true;
  }
}

// The number value holds, read whole with room after it for the parse's fast path: false when
// it holds no number, or more than one.
bool ReadNumber(GpxValueText& value, double* number, DecimalText* text) {
  constexpr std::size_t kLookAhead = 16;
  static_assert(sizeof value.bytes >= kGpxNumberRoom + kLookAhead);
  std::memset(value.bytes + value.length, 0, kLookAhead);
  const char* begin = value.bytes;
  const char* end = begin + value.length;
  const char* stop = begin;
  *number = ParseDecimal(begin, end + kLookAhead, &stop, text);
  if (stop == begin) return false;
  while (stop < end && IsBlank(*stop)) ++stop;
  return stop == end;
}

void SetReadProblem(GpxRead& read, GpxStatus status, const char* format, const char* text = "") {
  read.status = status;
  std::snprintf(read.problem, sizeof read.problem, format, text);
}

void SetProblem(GpxScan& scan, GpxStatus status, const char* format, const char* text = "") {
  GpxRead& read = scan.read;
  read.status = status;
  XmlPlace(scan.stream, &read.line, &read.column);
  read.column = 0;  // a point's problem is told by its line
  std::snprintf(read.problem, sizeof read.problem, format, text);
  StopXml(scan.stream);
}

void NumberTooLong(GpxScan& scan) {
  SetProblem(scan, kGpxBadPoint, "a number longer than %s characters", "64");
  static_assert(kGpxNumberRoom == 64, "the problem names the room");
}

// The attribute name of the element just started, into value; false without one.
bool TakeAttribute(GpxScan& scan, const char* name, GpxValueText& value) {
  std::size_t length = 0;
  if (!XmlAttribute(scan.stream, name, value.bytes, sizeof value.bytes, &length)) return false;
  const std::size_t kept = length < sizeof value.bytes - 1 ? length : sizeof value.bytes - 1;
  value.tooLong = length > kept;
  value.length = kept;
  if (kept > kGpxNumberRoom || (kept > 0 && IsBlank(value.bytes[0]))) {
    value.length = 0;  // blanks around it are dropped, as in a text
    AppendValue(value, value.bytes, kept);
  }
  return true;
}

// A GPX point's place, from its attributes: false, with the problem set, when a number is too
// long to be read.
bool ReadPlaceAttributes(GpxScan& scan) {
  GpxPoint& point = scan.point;
  scan.pointHasLatitude = TakeAttribute(scan, "lat", scan.latitude);
  scan.pointHasLongitude = TakeAttribute(scan, "lon", scan.longitude);
  if ((scan.pointHasLatitude && scan.latitude.tooLong) ||
      (scan.pointHasLongitude && scan.longitude.tooLong)) {
    NumberTooLong(scan);
    return false;
  }
  scan.pointHasLatitude =
      scan.pointHasLatitude && ReadNumber(scan.latitude, &point.latitudeDeg, &point.latitudeText);
  scan.pointHasLongitude = scan.pointHasLongitude &&
                           ReadNumber(scan.longitude, &point.longitudeDeg, &point.longitudeText);
  scan.pointHasPosition = true;
  return true;
}

GpxValueText* ValueOf(GpxScan& scan, GpxElement element) {
  switch (element) {
    case kGpxLatitude:
      return &scan.latitude;
    case kGpxLongitude:
      return &scan.longitude;
    case kGpxAltitude:
      return &scan.altitude;
    case kGpxTime:
      return &scan.time;
    case kGpxTrackName:
      return &scan.trackName;
    case kGpxCoord:
      return &scan.coord;
    default:
      return nullptr;
  }
}

// What an element is, from its name and where it stands.
GpxElement ElementOf(GpxScan& scan, const char* name, std::size_t length) {
  const GpxElement parent = scan.open[scan.depth - 1];
  if (scan.kml) {
    // gx:Track anywhere, alone or in a gx:MultiTrack; its whens and gx:coords.
    if (parent == kGpxSegment) {
      return Named(name, length, "when")    ? kGpxTime
             : Named(name, length, "coord") ? kGpxCoord
                                            : kGpxOther;
    }
    if (Named(name, length, "LineString")) ++scan.lineStrings;
    return Named(name, length, "Track") ? kGpxSegment : kGpxOther;
  }
  if (!scan.tcx) {
    switch (parent) {
      case kGpxRoot:
        return Named(name, length, "trk") ? kGpxTrack : kGpxOther;
      case kGpxTrack:
        return Named(name, length, "trkseg") ? kGpxSegment
               : Named(name, length, "name") ? kGpxTrackName
                                             : kGpxOther;
      case kGpxSegment:
        return Named(name, length, "trkpt") ? kGpxPoint : kGpxOther;
      case kGpxPoint:
        return Named(name, length, "ele")    ? kGpxAltitude
               : Named(name, length, "time") ? kGpxTime
                                             : kGpxOther;
      default:
        return kGpxOther;
    }
  }
  switch (parent) {
    case kGpxSegment:
      return Named(name, length, "Trackpoint") ? kGpxPoint : kGpxOther;
    case kGpxPoint:
      return Named(name, length, "Time")             ? kGpxTime
             : Named(name, length, "AltitudeMeters") ? kGpxAltitude
             : Named(name, length, "Position")       ? kGpxPosition
                                                     : kGpxOther;
    case kGpxPosition:
      return Named(name, length, "LatitudeDegrees")    ? kGpxLatitude
             : Named(name, length, "LongitudeDegrees") ? kGpxLongitude
                                                       : kGpxOther;
    default:
      // Laps and tracks of activities and courses, wherever they stand outside a point.
      if (scan.pointDepth != 0) return kGpxOther;
      return Named(name, length, "Track") ? kGpxSegment
             : Named(name, length, "Lap") ? kGpxLap
                                          : kGpxOther;
  }
}

bool StartElement(void* context, const char* name, std::size_t length) {
  GpxScan& scan = *static_cast<GpxScan*>(context);
  ++scan.depth;
  GpxElement element = kGpxOther;
  if (scan.depth == 1) {
    scan.tcx = Named(name, length, "TrainingCenterDatabase");
    scan.kml = Named(name, length, "kml");
    if (!scan.tcx && !scan.kml && !Named(name, length, "gpx")) {
      std::snprintf(scan.read.problem, sizeof scan.read.problem, "%.*s",
                    static_cast<int>(length < 64 ? length : 64), name);
      scan.read.status = kGpxNotGpx;
      StopXml(scan.stream);
      return false;
    }
    element = kGpxRoot;
  } else {
    element = ElementOf(scan, name, length);
  }
  scan.open[scan.depth] = element;
  switch (element) {
    case kGpxTrack:
      scan.trackTimed = scan.trackUntimed = 0;
      scan.untimedSegments = scan.untimedSegmentPoints = 0;
      ClearValue(scan.trackName);
      break;
    case kGpxSegment:
      scan.segmentTimed = scan.segmentUntimed = 0;
      // A TCX lap is a split of the walk, not a pause: its first Track goes on where the lap
      // before ended, and only a later Track of the same lap (the timer paused) starts anew.
      if (!scan.tcx || scan.lapTracks > 0) scan.restartPending = true;
      ++scan.lapTracks;
      scan.whensRead = scan.whensTaken = 0;
      break;
    case kGpxLap:
      scan.lapTracks = 0;
      break;
    case kGpxPoint:
      scan.pointDepth = scan.depth;
      scan.point.altitudeM = 0;
      scan.point.hasAltitude = false;
      scan.pointHasLatitude = scan.pointHasLongitude = false;
      scan.pointHasPosition = scan.pointHasTime = false;
      if (!scan.tcx) ReadPlaceAttributes(scan);
      break;
    case kGpxPosition:
      scan.pointHasPosition = true;
      break;
    default:
      if (GpxValueText* value = ValueOf(scan, element)) {
        ClearValue(*value);
        return true;
      }
  }
  return false;
}

void Text(void* context, const char* text, std::size_t length) {
  GpxScan& scan = *static_cast<GpxScan*>(context);
  if (GpxValueText* value = ValueOf(scan, scan.open[scan.depth])) {
    AppendValue(*value, text, length);
  }
}

void EndPoint(GpxScan& scan);

// A KML when, kept until its coord comes. Where every when has its coord already, the next
// starts the room again: whens and coords that take turns need no more than one.
void KeepWhen(GpxScan& scan, double days) {
  if (scan.whensTaken == scan.whensRead) scan.whensRead = scan.whensTaken = 0;
  if (scan.whensRead < scan.whenRoom) scan.whens[scan.whensRead] = days;
  ++scan.whensRead;
}

// The next word of a coord's text (blanks or commas between), into value; false at its end.
bool NextCoordWord(const char*& at, const char* end, GpxValueText& value) {
  while (at < end && (IsBlank(*at) || *at == ',')) ++at;
  const char* start = at;
  while (at < end && !IsBlank(*at) && *at != ',') ++at;
  ClearValue(value);
  if (at == start) return false;
  value.length = static_cast<std::size_t>(at - start);
  std::memmove(value.bytes, start, value.length);
  return true;
}

// A KML gx:coord read whole: longitude, latitude and altitude, at the time of the when in its
// turn, handed over as a track point is. An empty one, as a phone writes at a pause, starts the
// walk anew.
void EndCoord(GpxScan& scan) {
  GpxPoint& point = scan.point;
  const bool timed = scan.whensTaken < scan.whensRead;
  double days = std::nan("");  // a when past the room: the table is full by then
  if (timed) {
    const std::size_t turn = scan.whensTaken++;
    if (turn < scan.whenRoom) days = scan.whens[turn];
  }
  // The words go to the values of their own: the coord's text stays as it is.
  const char* at = scan.coord.bytes;
  const char* const end = at + scan.coord.length;
  if (!NextCoordWord(at, end, scan.longitude)) {
    scan.restartPending = true;
    return;
  }
  scan.pointHasLongitude = ReadNumber(scan.longitude, &point.longitudeDeg, &point.longitudeText);
  scan.pointHasLatitude = NextCoordWord(at, end, scan.latitude) &&
                          ReadNumber(scan.latitude, &point.latitudeDeg, &point.latitudeText);
  point.hasAltitude = NextCoordWord(at, end, scan.altitude) &&
                      ReadNumber(scan.altitude, &point.altitudeM, &point.altitudeText);
  if (!point.hasAltitude) point.altitudeM = 0;
  scan.pointHasPosition = true;
  scan.pointHasTime = timed;
  point.dateDays = days;
  EndPoint(scan);
}

// A point read whole: handed over, or left out without a place on the earth or a time.
void EndPoint(GpxScan& scan) {
  GpxPoint& point = scan.point;
  scan.pointDepth = 0;
  if (!scan.pointHasPosition) return;  // a TCX point of heart rate alone
  constexpr double kMostLatitude = 90;
  constexpr double kMostLongitude = 180;
  if (!scan.pointHasLatitude || !scan.pointHasLongitude ||
      !(point.latitudeDeg >= -kMostLatitude && point.latitudeDeg <= kMostLatitude) ||
      !(point.longitudeDeg >= -kMostLongitude && point.longitudeDeg <= kMostLongitude)) {
    ++scan.offTheEarth;
    scan.restartPending = true;
    return;
  }
  ++scan.read.points;
  if (!scan.pointHasTime) {
    ++scan.segmentUntimed;
    ++scan.trackUntimed;
    scan.restartPending = true;
    return;
  }
  ++scan.segmentTimed;
  ++scan.trackTimed;
  if (scan.handedOver == 0) {
    scan.firstTime = point.dateDays;
  } else if (point.dateDays != scan.firstTime) {
    scan.timeAdvances = true;
  }
  point.restart = scan.restartPending && scan.handedOver > 0;
  scan.restartPending = false;
  ++scan.handedOver;
  scan.take(scan.context, point);
}

// Adds a line to the notes, "left out: " and then format with its arguments, if it fits beside
// room for the line that sums up those that do not.
[[gnu::format(printf, 2, 3)]] void Note(GpxScan& scan, const char* format, ...) {
  constexpr std::size_t kSumRoom = 48;
  char what[kGpxNotesSize];
  std::va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(what, sizeof what, format, arguments);
  va_end(arguments);
  GpxRead& read = scan.read;
  const std::size_t at = scan.notesLength;
  if (length < 0 || at + static_cast<std::size_t>(length) + 12 + kSumRoom >= sizeof read.notes) {
    ++scan.notesUnsaid;
    return;
  }
  scan.notesLength += static_cast<std::size_t>(std::snprintf(
      read.notes + at, sizeof read.notes - at, "%sleft out: %s", at > 0 ? "\n" : "", what));
}

// "point" or "points", as count needs, and the same without times.
const char* PointsWord(std::int64_t count) {
  return count == 1 ? "point" : "points";
}
const char* PointsWithoutTimes(std::int64_t count) {
  return count == 1 ? "point without a time" : "points without times";
}

// A GPX track's name on one line, into out (as large as name's bytes): control characters as
// blanks, blanks at its end dropped, and a character its cut left unfinished too.
std::size_t NameOnOneLine(const GpxValueText& name, char* out) {
  std::size_t length = std::min(name.length, sizeof name.bytes);
  if (name.tooLong) {
    std::size_t start = length;  // the last character's first byte
    while (start > 0 && (static_cast<unsigned char>(name.bytes[start - 1]) & 0xC0) == 0x80) {
      --start;
    }
    if (start > 0 && static_cast<unsigned char>(name.bytes[start - 1]) >= 0xC0) length = start - 1;
  }
  for (std::size_t i = 0; i < length; ++i) {
    out[i] = static_cast<unsigned char>(name.bytes[i]) < 0x20 ? ' ' : name.bytes[i];
  }
  while (length > 0 && out[length - 1] == ' ') --length;
  return length;
}

// A GPX track's name, as the notes give it: "track 'Saved track'", "a track without a name".
void NoteTrack(GpxScan& scan, const char* before, std::int64_t untimed) {
  char name[sizeof scan.trackName.bytes];
  const std::size_t length = NameOnOneLine(scan.trackName, name);
  if (length == 0) {
    Note(scan, "%sa track without a name (%lld %s)", before, static_cast<long long>(untimed),
         PointsWithoutTimes(untimed));
  } else {
    Note(scan, "%strack '%.*s' (%lld %s)", before, static_cast<int>(length), name,
         static_cast<long long>(untimed), PointsWithoutTimes(untimed));
  }
}

// A segment, or a TCX track, read to its end: one without a timed point is left out whole.
void EndSegment(GpxScan& scan) {
  if (scan.segmentTimed == 0 && scan.segmentUntimed > 0 && !scan.tcx && !scan.kml) {
    ++scan.untimedSegments;
    scan.untimedSegmentPoints += scan.segmentUntimed;
  } else {
    scan.untimedElsewhere += scan.segmentUntimed;
  }
  scan.segmentTimed = scan.segmentUntimed = 0;
}

// A GPX track read to its end: told as left out whole, or the segments of it that were.
void EndTrack(GpxScan& scan) {
  if (scan.trackTimed == 0 && scan.trackUntimed > 0) {
    NoteTrack(scan, "", scan.trackUntimed);
  } else if (scan.untimedSegments > 0) {
    char segments[48];
    std::snprintf(segments, sizeof segments, "%lld %s of ",
                  static_cast<long long>(scan.untimedSegments),
                  scan.untimedSegments == 1 ? "segment" : "segments");
    NoteTrack(scan, segments, scan.untimedSegmentPoints);
  }
  scan.trackTimed = scan.trackUntimed = 0;
  scan.untimedSegments = scan.untimedSegmentPoints = 0;
}

void EndElement(void* context) {
  GpxScan& scan = *static_cast<GpxScan*>(context);
  const GpxElement element = scan.open[scan.depth];
  --scan.depth;
  GpxPoint& point = scan.point;
  GpxValueText* value = ValueOf(scan, element);
  if (value != nullptr) value->bytes[value->length] = '\0';
  if (value != nullptr && value->tooLong && element != kGpxTrackName) {
    if (element == kGpxTime) {
      SetProblem(scan, kGpxBadPoint, "the time \"%s...\" cannot be read", value->bytes);
    } else {
      NumberTooLong(scan);
    }
    return;
  }
  switch (element) {
    case kGpxPoint:
      EndPoint(scan);
      break;
    case kGpxSegment:
      EndSegment(scan);
      break;
    case kGpxTrack:
      EndTrack(scan);
      break;
    case kGpxAltitude:
      point.hasAltitude = ReadNumber(scan.altitude, &point.altitudeM, &point.altitudeText);
      if (!point.hasAltitude) point.altitudeM = 0;
      break;
    case kGpxLatitude:
      scan.pointHasLatitude = ReadNumber(scan.latitude, &point.latitudeDeg, &point.latitudeText);
      break;
    case kGpxLongitude:
      scan.pointHasLongitude =
          ReadNumber(scan.longitude, &point.longitudeDeg, &point.longitudeText);
      break;
    case kGpxTime:
      if (!DaysOfIsoTime(scan.time.bytes, scan.time.length, &point.dateDays, &scan.lastMinute)) {
        SetProblem(scan, kGpxBadPoint, "the time \"%s\" cannot be read", scan.time.bytes);
        return;
      }
      if (scan.kml) {
        KeepWhen(scan, point.dateDays);
      } else {
        scan.pointHasTime = true;
      }
      break;
    case kGpxCoord:
      EndCoord(scan);
      break;
    default:
      break;
  }
}

}  // namespace

const XmlHandlers kGpxHandlers = {StartElement, EndElement, Text};

void StartGpxScan(GpxScan& scan, XmlStream* stream, GpxPointTaker take, void* context,
                  double* whens, std::size_t whenRoom) {
  scan.stream = stream;
  scan.take = take;
  scan.context = context;
  scan.tcx = false;
  scan.kml = false;
  scan.whens = whens;
  scan.whenRoom = whens == nullptr ? 0 : whenRoom;
  scan.whensRead = scan.whensTaken = 0;
  scan.lineStrings = 0;
  ClearValue(scan.coord);
  scan.depth = 0;
  scan.pointDepth = 0;
  scan.open[0] = kGpxOther;
  scan.point = GpxPoint{};
  scan.restartPending = false;
  scan.handedOver = 0;
  scan.lapTracks = 0;
  scan.firstTime = 0;
  scan.timeAdvances = false;
  scan.lastMinute = IsoMinute{};
  ClearValue(scan.latitude);
  ClearValue(scan.longitude);
  ClearValue(scan.altitude);
  ClearValue(scan.time);
  ClearValue(scan.trackName);
  scan.segmentTimed = scan.segmentUntimed = 0;
  scan.trackTimed = scan.trackUntimed = 0;
  scan.untimedSegments = scan.untimedSegmentPoints = 0;
  scan.untimedElsewhere = 0;
  scan.offTheEarth = 0;
  scan.notesUnsaid = 0;
  scan.notesLength = 0;
  scan.read = GpxRead{};
  scan.read.status = kGpxRead;
}

GpxRead FinishGpxScan(GpxScan& scan, XmlState state) {
  GpxRead& read = scan.read;
  if (read.status != kGpxRead) return read;  // a handler found the problem
  switch (state) {
    case kXmlMalformed:
      read.status = kGpxBadXml;
      std::snprintf(read.problem, sizeof read.problem, "XML that cannot be read (%s)",
                    XmlProblem(scan.stream, &read.line, &read.column));
      return read;
    case kXmlNoMemory:
      SetReadProblem(read, kGpxNoReader, "no memory for it");
      return read;
    case kXmlGoing:
    case kXmlEndsEarly:
      read.endsEarly = true;
      break;
    case kXmlWhole:
    case kXmlStopped:
      break;
  }
  // What is still open where the bytes ended is read to its end.
  for (int depth = scan.depth; depth > 0; --depth) {
    if (scan.open[depth] == kGpxSegment) EndSegment(scan);
    if (scan.open[depth] == kGpxTrack) EndTrack(scan);
  }
  if (scan.untimedElsewhere > 0) {
    Note(scan, "%lld %s", static_cast<long long>(scan.untimedElsewhere),
         PointsWithoutTimes(scan.untimedElsewhere));
  }
  if (scan.offTheEarth > 0) {
    Note(scan,
         "%lld %s off the earth (a latitude beyond 90 or a longitude beyond 180 degrees, or "
         "none)",
         static_cast<long long>(scan.offTheEarth), PointsWord(scan.offTheEarth));
  }
  if (scan.notesUnsaid > 0) {
    std::snprintf(read.notes + scan.notesLength, sizeof read.notes - scan.notesLength,
                  "%sleft out: %lld more", scan.notesLength > 0 ? "\n" : "",
                  static_cast<long long>(scan.notesUnsaid));
  }
  read.untimed = read.points - scan.handedOver;
  read.offTheEarth = scan.offTheEarth;
  read.kml = scan.kml;
  if (scan.handedOver == 0 && !read.endsEarly) {
    SetReadProblem(read, kGpxNoTimes,
                   read.points > 0 || scan.lineStrings > 0 ? "no times" : "no track points");
  } else if (scan.handedOver >= 2 && !scan.timeAdvances && read.status == kGpxRead) {
    // Time stands still at every point: no stretch has a duration to give it a speed.
    SetReadProblem(read, kGpxNoTimes, "one time");
  }
  return read;
}
