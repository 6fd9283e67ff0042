/*
 * Pulls the track points out of a GPX document in memory and passes them one by one to a callback.
 * ReadGpx runs a loop over the XML reader's events and keeps a small stack of the open elements,
 * so that a name counts only under its proper parent. Attribute and element texts are collected in
 * fixed buffers, then turned into doubles by ReadNumber or into a day count by DaysOfIsoTime. A
 * point is judged and passed on only when its element ends, since its altitude and time come as
 * child elements. The outcome is a status with a line and a message, settled partly after the
 * loop.
 */
#include "track/gpx_reader.h"

#include <cstdio>
#include <cstring>

#include "track/day_count.h"
#include "track/xml_pull.h"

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

}  // namespace

bool DaysOfIsoTime(const char* text, std::size_t length, double* days) {
  const char* p = text;
  const char* end = text + length;
  while (p < end && IsBlank(*p)) ++p;
  while (end > p && IsBlank(end[-1])) --end;
  int year, month, day, hour, minute, second;
  // The chain runs from left to right, each call moving p past what it matched. Widths are fixed,
  // so 2023-6-1 is refused.
  if (!Digits(p, end, 4, &year) || !Take(p, end, '-') || !Digits(p, end, 2, &month) ||
      !Take(p, end, '-') || !Digits(p, end, 2, &day)) {
    return false;
  }
  if (p == end || (*p != 'T' && *p != 't' && *p != ' ')) return false;
  ++p;
  if (!Digits(p, end, 2, &hour) || !Take(p, end, ':') || !Digits(p, end, 2, &minute) ||
      !Take(p, end, ':') || !Digits(p, end, 2, &second)) {
    return false;
  }
  // The fraction of the second: its digits as a whole number over a power of ten, both exact.
  double fraction = 0;
  if (p < end && (*p == '.' || *p == ',')) {
    ++p;
    std::uint64_t digits = 0;
    int count = 0;
    while (p < end && *p >= '0' && *p <= '9') {
      // Fifteen digits stay below 2^53, so number and power are both exact as doubles. Further
      // digits are stepped over without being counted, so that p still arrives at the zone.
      if (count < 15) {
        digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
        ++count;
      }
      ++p;
    }
    if (count == 0) return false;
    fraction = static_cast<double>(digits) / static_cast<double>(kPowersOfTen[count]);
  }
  // A time without a zone keeps offset 0 and so counts as UTC.
  int offsetSeconds = 0;
  if (p < end && (*p == 'Z' || *p == 'z')) {
    ++p;
  } else if (p < end && (*p == '+' || *p == '-')) {
    const int sign = *p == '-' ? -1 : 1;
    ++p;
    int offsetHours, offsetMinutes = 0;
    if (!Digits(p, end, 2, &offsetHours)) return false;
    if (p < end) {
      // The result is ignored because the colon is optional: +05, +0530 and +05:30 all pass.
      Take(p, end, ':');
      if (!Digits(p, end, 2, &offsetMinutes)) return false;
    }
    if (offsetHours > 23 || offsetMinutes > 59) return false;
    offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
  }
  if (p != end) return false;
  // Hour 24 is let through only as exact midnight, and second 60 as a leap second; the sum below
  // carries both into the next minute or day. Day 31 passes here for every month, as the round
  // trip below checks the month's real length.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 24 || minute > 59 || second > 60 ||
      (hour == 24 && (minute != 0 || second != 0 || fraction != 0))) {
    return false;
  }
  // A date that exists comes back as it went: 2023-02-29 comes back as 2023-03-01.
  const std::int64_t dayNumber = DaysFromCivil(year, month, day);
  int sameYear = 0;
  int sameMonth = 0;
  int sameDay = 0;
  CivilFromDays(dayNumber, &sameYear, &sameMonth, &sameDay);
  if (sameYear != year || sameMonth != month || sameDay != day) return false;
  // The offset is subtracted because local time is UTC plus offset. 2000-01-01T00:30:00+01:00
  // gives day 36526 and 1800 - 3600 seconds, which is day 36525 and second 84600.
  const std::int64_t seconds = (dayNumber + kUnixEpochDay) * kSecondsPerDay + hour * 3600 +
                               minute * 60 + second - offsetSeconds;
  std::int64_t dayIndex = seconds / kSecondsPerDay;
  std::int64_t secondOfDay = seconds % kSecondsPerDay;
  // Division truncates toward zero, so a time before day 0 leaves a negative remainder: -1 second
  // gives day 0 and -1, put right here to day -1 and second 86399.
  if (secondOfDay < 0) {
    secondOfDay += kSecondsPerDay;
    --dayIndex;
  }
  *days = static_cast<double>(dayIndex) +
          (static_cast<double>(secondOfDay) + fraction) / static_cast<double>(kSecondsPerDay);
  return true;
}

namespace {

// What is open at each level of the document that a track point can lie in.
enum Element { kOther, kGpx, kTrk, kTrkseg, kTrkpt, kEle, kTime };
constexpr int kDeepest = 5;  // gpx, trk, trkseg, trkpt, ele or time

// A number of the file (an attribute, ele), read as a track file's column is: from a copy
// padded with zeros, so that the reader may look ahead as it does within a line.
struct NumberText {
  char bytes[64];
  std::size_t length;
};

// Succeeds only when the number fills the whole text apart from blanks around it, so "12 m" is
// refused, although *value has been set to 12 by then. The text's DecimalText points into
// number.bytes and holds only while that buffer is unchanged.
bool ReadNumber(NumberText& number, double* value, DecimalText* text) {
  // Even a number starting at the last kept character, index 48, has the 16 readable characters
  // (48 to 63) that the fast paths need.
  constexpr std::size_t kMaxNumberLength = 49;
  if (number.length > kMaxNumberLength) number.length = kMaxNumberLength;
  std::memset(number.bytes + number.length, 0, sizeof number.bytes - number.length);
  const char* begin = number.bytes;
  const char* stop = begin;
  *value = ParseDecimal(begin, begin + number.length, &stop, text);
  if (stop == begin) return false;
  while (stop < begin + number.length && IsBlank(*stop)) ++stop;
  return stop == begin + number.length;
}

// The number an attribute of the element just started holds, read from number, which the text
// then points into; false without one.
bool ReadAttribute(XmlPull* pull, const char* name, NumberText& number, double* value,
                   DecimalText* text) {
  if (!XmlAttribute(pull, name, number.bytes, sizeof number.bytes)) return false;
  number.length = std::strlen(number.bytes);
  return ReadNumber(number, value, text);
}

// The message is copied into read.problem and cut to its size, so text may point into a buffer or
// reader that is gone later. A format without %s simply ignores text.
void SetProblem(GpxRead& read, GpxStatus status, int line, int column, const char* format,
                const char* text = "") {
  read.status = status;
  read.line = line;
  read.column = column;
  std::snprintf(read.problem, sizeof read.problem, format, text);
}

}  // namespace

// Points are handed over while reading goes on, so take may have received some before a later
// problem sets an error status; the caller must look at the status before relying on them. The
// point's DecimalTexts refer to local buffers that the next point overwrites, so take must not
// keep those pointers.
GpxRead ReadGpx(const char* bytes, std::size_t size, GpxPointTaker take, void* context) {
  GpxRead read{};
  read.status = kGpxRead;
  XmlPull* pull = OpenXmlPull(bytes, size);
  if (pull == nullptr) {
    SetProblem(read, kGpxNoReader, 0, 0, "no XML reader could be had");
    return read;
  }
  // Indexed by depth, the root element being at 1; open[0] stays kOther as the root's parent.
  Element open[kDeepest + 1] = {};
  int depth = 0;
  GpxPoint point{};
  bool pointHasTime = false;
  bool pointHasPlace = false;
  int pointLine = 0;
  bool segmentStarts = false;
  std::int64_t timed = 0;  // points with a time
  int firstUntimedLine = 0;
  // The texts of the point being read: its numbers' DecimalTexts point into them.
  NumberText latitude{};
  NumberText longitude{};
  NumberText altitude{};
  NumberText time{};
  NumberText* value = &time;  // that of the ele or time element being read
  int valueLine = 0;
  bool done = false;
  while (!done) {
    switch (NextXmlEvent(pull)) {
      case kXmlStart: {
        ++depth;
        // Deeper elements are counted in depth but not stored, so their parent reads as kOther and
        // the index stays within the array.
        const Element parent = depth <= kDeepest + 1 ? open[depth - 1] : kOther;
        Element element = kOther;
        if (depth == 1) {
          if (!XmlNameIs(pull, "gpx")) {
            SetProblem(read, kGpxNotGpx, 0, 0, "XML, but no GPX");
            done = true;
            break;
          }
          element = kGpx;
        } else if (parent == kGpx && XmlNameIs(pull, "trk")) {
          element = kTrk;
        } else if (parent == kTrk && XmlNameIs(pull, "trkseg")) {
          element = kTrkseg;
          segmentStarts = true;
        } else if (parent == kTrkseg && XmlNameIs(pull, "trkpt")) {
          element = kTrkpt;
          point = GpxPoint{};
          // The flag waits for the next point, so empty segments in between merge into one
          // restart, and the first point of the file never has one.
          point.restart = segmentStarts && read.points > 0;
          segmentStarts = false;
          pointHasTime = false;
          int column = 0;
          XmlPosition(pull, &pointLine, &column);
          pointHasPlace =
              ReadAttribute(pull, "lat", latitude, &point.latitudeDeg, &point.latitudeText) &&
              ReadAttribute(pull, "lon", longitude, &point.longitudeDeg, &point.longitudeText);
        } else if (parent == kTrkpt && (XmlNameIs(pull, "ele") || XmlNameIs(pull, "time"))) {
          element = XmlNameIs(pull, "ele") ? kEle : kTime;
          value = element == kEle ? &altitude : &time;
          // Emptied at each start, because text events append; if a point repeats the element, the
          // last one counts.
          value->length = 0;
          value->bytes[0] = '\0';
          int column = 0;
          XmlPosition(pull, &valueLine, &column);
        }
        if (depth <= kDeepest) open[depth] = element;
        break;
      }
      case kXmlText:
        if (depth <= kDeepest && (open[depth] == kEle || open[depth] == kTime)) {
          XmlAppendText(pull, value->bytes, sizeof value->bytes, &value->length);
        }
        break;
      case kXmlEnd: {
        const Element element = depth <= kDeepest ? open[depth] : kOther;
        --depth;
        if (element == kEle) {
          point.hasAltitude = ReadNumber(altitude, &point.altitudeM, &point.altitudeText);
          // A refused text may have left a parsed prefix in altitudeM. A bad altitude does not
          // reject the point, unlike a bad time.
          if (!point.hasAltitude) point.altitudeM = 0;
        } else if (element == kTime) {
          if (time.length >= sizeof time.bytes ||
              !DaysOfIsoTime(time.bytes, time.length, &point.dateDays)) {
            SetProblem(read, kGpxBadPoint, valueLine, 0, "the time \"%s\" cannot be read",
                       time.bytes);
            done = true;
            // This leaves only the switch; done is what ends the loop.
            break;
          }
          pointHasTime = true;
        } else if (element == kTrkpt) {
          ++read.points;
          if (!pointHasPlace) {
            SetProblem(read, kGpxBadPoint, pointLine, 0,
                       "a track point without a latitude and longitude");
            done = true;
          } else if (!pointHasTime) {
            // 0 means none so far, which relies on lines being counted from 1. After the first
            // untimed point nothing more is passed to take, but reading goes on to learn whether
            // any point has a time.
            if (firstUntimedLine == 0) firstUntimedLine = pointLine;
          } else if (firstUntimedLine == 0) {
            ++timed;
            take(context, point);
          } else {
            ++timed;
          }
        }
        break;
      }
      case kXmlDone:
        done = true;
        break;
      case kXmlError: {
        int line = 0;
        int column = 0;
        XmlPosition(pull, &line, &column);
        // The reader's error text is copied here, before the reader is closed.
        SetProblem(read, kGpxBadXml, line, column, "XML that cannot be read (%s)",
                   XmlErrorText(pull));
        done = true;
        break;
      }
    }
  }
  CloseXmlPull(pull);
  // Only a read without an earlier problem is judged here, so the first problem found is kept. No
  // timed point at all means a track without times; a mixture is reported as a bad point at the
  // first untimed one.
  if (read.status == kGpxRead && firstUntimedLine != 0) {
    if (timed == 0) {
      SetProblem(read, kGpxNoTimes, 0, 0, "no times");
    } else {
      SetProblem(read, kGpxBadPoint, firstUntimedLine, 0, "a track point without a time");
    }
  } else if (read.status == kGpxRead && read.points == 0) {
    SetProblem(read, kGpxNoTimes, 0, 0, "no track points");
  }
  return read;
}
