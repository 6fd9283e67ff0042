// Tracks in XML, read as the XML stream hands over its elements (track/xml_stream.h):
//   - GPX 1.0 and 1.1: every trkpt of every trk and trkseg, in file order, its place in its lat
//     and lon attributes; waypoints (wpt) and routes (rte) are not the walk;
//   - TCX (Garmin's Training Center XML, root TrainingCenterDatabase): every Trackpoint of every
//     Track, with a Position (LatitudeDegrees, LongitudeDegrees) and a Time; AltitudeMeters is
//     its elevation. A Trackpoint without a Position (heart rate alone) is left out.
// The first point of a later GPX segment or track, or of a later TCX Lap or Track, is a restart.
// A point without a time, and one whose place is off the earth (a latitude beyond 90 degrees
// either way, a longitude beyond 180, or no number: how OpenTracks marks a pause), is left out,
// and the next point handed over is a restart; what was left out is told in notes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "track/decimal_text.h"
#include "track/xml_stream.h"

// One track point as the file gives it.
struct GpxPoint {
  double latitudeDeg;   // lat, LatitudeDegrees
  double longitudeDeg;  // lon, LongitudeDegrees
  double altitudeM;     // ele, AltitudeMeters, in metres; 0 without one
  double dateDays;      // time, as days since 1899-12-30 00:00 UTC with the time of day as fraction
  DecimalText latitudeText, longitudeText, altitudeText;  // what the file wrote, for the trace
  bool hasAltitude;
  bool restart;  // the first point of a later segment, track or lap: the logger started anew
};

enum GpxStatus {
  kGpxRead,      // read to its end, or to where its bytes end early: every point was handed over
  kGpxNotGpx,    // XML whose root is neither gpx nor TrainingCenterDatabase (KML, anything else):
                 // problem is the root's local name
  kGpxNoTimes,   // no track point has a time (or there is no track point on the earth)
  kGpxBadPoint,  // a time that cannot be read, or a number longer than kGpxNumberRoom: problem
                 // and line say which
  kGpxBadXml,    // malformed XML, XML this reader refuses (a DTD, nesting deeper than
                 // kMaxXmlDepth, more than the reader's memory): problem, line and column
  kGpxNoReader,  // no XML reader could be had: problem says why
};

inline constexpr std::size_t kGpxProblemSize = 160;  // as kTrackProblemSize
inline constexpr std::size_t kGpxNotesSize = 400;    // as kTrackNotesSize
// The longest number or time the file may write, blanks before and after it aside.
inline constexpr std::size_t kGpxNumberRoom = 64;

struct GpxRead {
  GpxStatus status;
  std::int64_t points;            // track points in the file, up to where reading stopped
  std::int64_t untimed;           // of them, those left out without a time
  std::int64_t offTheEarth;       // track points left out without a place on the earth
  bool kml;                       // the document was KML
  bool endsEarly;                 // kGpxRead: the bytes ended inside the document, after the
                                  // points handed over
  int line;                       // where the problem is; 0 when it has no place
  int column;                     // 0 when only the line is known
  char problem[kGpxProblemSize];  // what it is, in words, without its place
  // What was left out, a line each ("left out: track 'Saved track' (212 points without
  // times)"); lines that do not fit are summed up in the last.
  char notes[kGpxNotesSize];
};

// Each track point, handed over as soon as it is read whole; the points up to a problem are
// handed over before it is found.
using GpxPointTaker = void (*)(void* context, const GpxPoint& point);

// The text of a number or a time while it is read, and the zeros after it that the number
// parse may look at for its fast path.
struct GpxValueText {
  char bytes[kGpxNumberRoom + 16 + 1];
  std::size_t length;
  bool tooLong;  // more than kGpxNumberRoom characters, blanks around it aside
};

enum GpxElement : unsigned char {
  kGpxOther,
  kGpxRoot,
  kGpxTrack,     // GPX trk
  kGpxSegment,   // GPX trkseg, TCX Track: where points are
  kGpxLap,       // TCX Lap
  kGpxPoint,     // GPX trkpt, TCX Trackpoint
  kGpxPosition,  // TCX Position
  kGpxLatitude,  // TCX LatitudeDegrees
  kGpxLongitude,
  kGpxAltitude,  // GPX ele, TCX AltitudeMeters
  kGpxTime,
  kGpxTrackName,  // GPX trk's name
  kGpxCoord,      // KML gx:coord: longitude, latitude and altitude, of the when in its turn
};

// The date, hour and minute of the time read last, found to exist: a time of the same minute
// needs only its seconds read.
struct IsoMinute {
  bool known;
  char text[17];         // "YYYY-MM-DDTHH:MM:" as it was written
  std::int64_t seconds;  // that minute's start, since 1899-12-30 00:00 (before a zone offset)
};

// The state of one document's reading, from StartGpxScan to FinishGpxScan. It lives as long as
// the reading: the points' texts are kept in it.
struct GpxScan {
  XmlStream* stream;
  GpxPointTaker take;
  void* context;
  bool tcx;
  bool kml;       // KML: gx:Track's whens and gx:coords, a gx:Track a segment
  int lapTracks;  // TCX: the Tracks opened in the lap under way
  // KML: the times of a gx:Track's whens, waiting for their coords (whens may all come first):
  // room for whenRoom of them, given by the reader; whens past it belong to fixes past the
  // table's limit, and only their count matters.
  double* whens;
  std::size_t whenRoom;
  std::size_t whensRead, whensTaken;  // whens read (past the room, only counted), and taken
  std::int64_t lineStrings;           // KML LineStrings: places without times
  int depth;
  int pointDepth;  // the depth of the point being read; 0 outside a point
  GpxElement open[kMaxXmlDepth + 1];
  GpxPoint point;
  bool pointHasLatitude, pointHasLongitude, pointHasPosition, pointHasTime;
  bool restartPending;  // a segment, track or lap started, or a point was left out, since the
                        // last point handed over
  std::int64_t handedOver;
  double firstTime;   // of the first point handed over
  bool timeAdvances;  // a point handed over has another time than the first
  IsoMinute lastMinute;
  GpxValueText latitude, longitude, altitude, time, trackName, coord;
  // Points without a time: of the segment and the GPX track being read, the segments of that
  // track that had no other, and the others of the file.
  std::int64_t segmentTimed, segmentUntimed;
  std::int64_t trackTimed, trackUntimed;
  std::int64_t untimedSegments, untimedSegmentPoints;
  std::int64_t untimedElsewhere;
  std::int64_t offTheEarth;  // points left out for their place
  std::int64_t notesUnsaid;  // what left out could not be told for want of room
  std::size_t notesLength;
  GpxRead read;
};

// The handlers that read a document into the GpxScan given as their context.
extern const XmlHandlers kGpxHandlers;

// Makes scan ready to read a document from stream (started with kGpxHandlers and &scan).
// whens, of whenRoom doubles, holds a KML gx:Track's times until their coords come.
void StartGpxScan(GpxScan& scan, XmlStream* stream, GpxPointTaker take, void* context,
                  double* whens = nullptr, std::size_t whenRoom = 0);

// What the document was, once the stream is in state (anything but kXmlGoing).
GpxRead FinishGpxScan(GpxScan& scan, XmlState state);

// An ISO 8601 date and time of day, "2025-01-01T09:00:00Z", with a fraction of the second
// (".250") and a zone ("Z", "+01:00", "-0530") or none (UTC), blanks around it allowed, as days
// since 1899-12-30 00:00 UTC; false for any other text, or a date or time that does not exist.
// With last, the minute read last (not known at first), which a new minute replaces.
bool DaysOfIsoTime(const char* text, std::size_t length, double* days, IsoMinute* last = nullptr);
