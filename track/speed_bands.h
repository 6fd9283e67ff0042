// Hours spent in each of seven speed bands, their shares and the average speed.
#pragma once

#include "track/walks.h"

struct Track;

inline constexpr int kSpeedBandCount = 7;

// Band 0 is the fastest; band 6 also takes every speed that is not a number.
enum SpeedBand : int {
  kBandAtLeast6 = 0,   // v >= 6
  kBand5To6 = 1,       // 5 <= v < 6
  kBand4To5 = 2,       // 4 <= v < 5
  kBand3To4 = 3,       // 3 <= v < 4
  kBand2To3 = 4,       // 2 <= v < 3
  kBandHalfTo2 = 5,    // 0.5 <= v < 2
  kBandBelowHalf = 6,  // v < 0.5, and not-a-number
};

// The band a speed falls in.
SpeedBand SpeedBandOf(double speedKmh);

// The hours of every stretch of the walk (from its second fix on) summed by the band of its
// speed, each sum from zero.
void SumSpeedBands(const Track& track, TrackWalk walk, double (&hours)[kSpeedBandCount]);

// Sets the track's band totals to the walk's sums (SumSpeedBands).
void AccumulateSpeedBands(Track& track, TrackWalk walk);

// elapsedHours and distanceKm of the walk's last entry; 0 for a walk of no fixes.
double TrackTotalHours(const Track& track, TrackWalk walk);
double TrackTotalKm(const Track& track, TrackWalk walk);

// bandTotals[band] / the walk's hours * 100: for the walk the band totals were accumulated for.
double SpeedBandSharePercent(const Track& track, int band, TrackWalk walk);

// The walk's km / its hours.
double AverageSpeedKmh(const Track& track, TrackWalk walk);

// A walk's figures, as its statistics (the panel, a CSV row, its part of a season) give them:
// all from the entries of a walk whose metrics were computed.
struct WalkTotals {
  int fixes;         // the walk's
  double startDays;  // the first fix's day count; 0 without fixes
  double hours;
  double km;
  double averageKmh;
  double bandHours[kSpeedBandCount];
  double bandSharePercent[kSpeedBandCount];
  double movingHours;  // the hours of its moving spans (MovingTimeOfWalk)
  double movingKm;     // their km
  double movingKmh;    // movingKm / movingHours: not a number for a walk that never moved
};
WalkTotals TotalsOfWalk(const Track& track, TrackWalk walk);
