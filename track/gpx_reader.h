// GPX 1.0 and 1.1 tracks, read through the system's XML reader (track/xml_pull.h): every
// trkpt of every trk and trkseg, in file order. Waypoints (wpt) and routes (rte) are not the
// walk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "track/decimal_text.h"

// One track point as the GPX file gives it.
struct GpxPoint {
  double latitudeDeg;   // the lat attribute
  double longitudeDeg;  // the lon attribute
  double altitudeM;     // ele, in metres; 0 without one
  double dateDays;      // time, as days since 1899-12-30 00:00 UTC with the time of day as fraction
  DecimalText latitudeText, longitudeText, altitudeText;  // what the file wrote, for the trace
  bool hasAltitude;
  bool restart;  // the first point of a later trkseg or trk: the logger started anew
};

enum GpxStatus {
  kGpxRead,      // read to its end: every point was handed over
  kGpxNotGpx,    // XML whose root is no gpx element (KML, anything else)
  kGpxNoTimes,   // no track point has a time (or there is no track point)
  kGpxBadPoint,  // a point without a latitude and longitude, or without a time while others
                 // have one, or a time that cannot be read: problem and line say which
  kGpxBadXml,    // malformed XML, or XML this reader refuses (a DTD): problem, line and column
  kGpxNoReader,  // no XML reader could be had
};

inline constexpr std::size_t kGpxProblemSize = 160;  // as kTrackProblemSize

struct GpxRead {
  GpxStatus status;
  std::int64_t points;            // track points in the file, up to where reading stopped
  int line;                       // where the problem is; 0 when it has no place
  int column;                     // 0 when only the line is known
  char problem[kGpxProblemSize];  // what it is, in words, without its place
};

// Hands each track point of the GPX file in bytes, in order, to take (with context), as soon
// as the point is read whole. The points up to a problem are handed over before it is found.
using GpxPointTaker = void (*)(void* context, const GpxPoint& point);
GpxRead ReadGpx(const char* bytes, std::size_t size, GpxPointTaker take, void* context);

// An ISO 8601 date and time of day, "2025-01-01T09:00:00Z", with a fraction of the second
// (".250") and a zone ("Z", "+01:00", "-0530") or none (UTC), blanks around it allowed, as days
// since 1899-12-30 00:00 UTC; false for any other text, or a date or time that does not exist.
bool DaysOfIsoTime(const char* text, std::size_t length, double* days);
