// Segment lengths, running distance, elapsed hours and speeds of the loaded track.
#pragma once

#include "track/track_table.h"
#include "track/walks.h"

struct Track;

inline constexpr double kEarthRadiusKm = 6371.004;
// Eight digits, not the full double: files and other programs depend on the distances staying
// bit for bit what this value gives.
inline constexpr double kPi = 3.1415926;
inline constexpr double kHoursPerDay = 24;

// x * 3.1415926 / 180, the product first.
double DegreesToRadians(double x);

// Splits the track's entries 0 .. n-1 into walks (track.walks, walkCount) and fills segmentKm,
// distanceKm, elapsedHours and speedKmh of each walk's entries from latitudeDeg, longitudeDeg,
// dateDays and segmentCode, each walk measured as if it were the whole track: its first fix has
// 0 km, 0 hours and speed 0, and its hours count from it. A walk ends at every pair of
// consecutive fixes that lie the walk gap apart or more (SetWalkGap). A lone fix between two
// such gaps, or at an end, is left out (counted in loneFixesLeftOut, its metrics zeros) where
// another walk has two fixes or more; where none has, entries 0 .. n-1 are one walk, as they are
// without a gap. There is always at least one walk, of no fixes for a track without any. Distances
// are great circles by the spherical law of cosines; the cosine sum is held to [-1, 1] so that a
// sum that rounds past 1 measures 0 km instead of not-a-number. Two fixes at the same latitude and
// longitude are 0 km apart, whatever the sum rounds to. The stretch that ends at a restart
// (segmentCode 1, from the second fix on) covers 0 km at speed 0: the logger was off, and its time
// counts as standing.
void ComputeTrackMetrics(Track& track, int n);

// The great circle from one fix to another as a stretch between them measures it: the same
// law of cosines, held to [-1, 1], and 0 km between fixes at the same latitude and longitude.
double StraightKm(const TrackPoint& from, const TrackPoint& to);

// The sine and cosine of a fix's latitude, as the metrics take them, and StraightKm from them.
struct LatitudeTrig {
  double sine;
  double cosine;
};
LatitudeTrig LatitudeTrigOf(const TrackPoint& point);
double StraightKmWith(const TrackPoint& from, LatitudeTrig fromTrig, const TrackPoint& to,
                      LatitudeTrig toTrig);

// The first entry of the walk after its first whose dateDays lies before the entry before it
// (time runs backwards there: hours, shares and speeds go negative), as an index of the table;
// -1 when time never does.
int FirstFixBackInTime(const Track& track, TrackWalk walk);
