// A fix of a track, with the values derived from it: one entry of a Track's table.
#pragma once

// A walk of 27 hours at one fix a second, as today's loggers write them.
inline constexpr int kMaxTrackPoints = 100000;

// One fix and what is derived from it, all as 64-bit floating point.
struct TrackPoint {
  double latitudeDeg;   // column 1 of the data line
  double longitudeDeg;  // column 2
  double altitudeM;     // column 4 (feet) x 0.3048
  double dateDays;      // column 5: day count with the time of day as fraction
  double segmentKm;     // great-circle length from the previous fix; 0 for the first
  double distanceKm;    // running sum of segmentKm
  double elapsedHours;  // hours since the first fix
  double speedKmh;      // speed over the segment ending here; 0 for the first
  double segmentCode;   // column 3: 1 where the logger started a new segment (a restart),
                        // 0 on a line with fewer than three columns
};

// The segment code of a fix where the logger started a new segment: the track file's flag for a
// restart, and the first point of a later GPX segment.
inline constexpr double kRestartCode = 1;

struct Track;

// Sets every entry of the track's table that loads have written since the last clear back to
// zero, so that the table is as a new Track's for any table the loads alone wrote: the next load
// then reads as the first one would, at the cost of what the last tracks used, not of the whole
// table. It also forgets the last load, which a later load could otherwise repeat. The window
// never calls it; a batch worker does between tracks.
void ClearTrackTable(Track& track);
