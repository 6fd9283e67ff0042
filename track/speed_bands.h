// Hours spent in each of seven speed bands, their shares and the average speed.
#pragma once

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

// Sets the track's band totals to zero, then adds the duration of every segment 1 .. n-1 of its
// table to the band of its speed.
void AccumulateSpeedBands(Track& track, int n);

// elapsedHours and distanceKm of entry n-1; 0 when n is 0.
double TrackTotalHours(const Track& track, int n);
double TrackTotalKm(const Track& track, int n);

// bandTotals[band] / total hours * 100.
double SpeedBandSharePercent(const Track& track, int band, int n);

// Total distance / total hours.
double AverageSpeedKmh(const Track& track, int n);

// A walk's figures, as its statistics (the panel, a CSV row, its part of a season) give them:
// all from the first n entries of a track whose metrics and band totals were computed for them.
struct WalkTotals {
  int fixes;         // n
  double startDays;  // the first fix's day count; 0 without fixes
  double hours;
  double km;
  double averageKmh;
  double bandHours[kSpeedBandCount];
  double bandSharePercent[kSpeedBandCount];
  double movingHours;  // the hours of every band but v < 0.5, summed from the fastest
  double movingKmh;    // km / movingHours
};
WalkTotals TotalsOfWalk(const Track& track, int n);

// The hours spent moving: those of every band but v < 0.5, added from the fastest.
double MovingHours(const double (&bandHours)[kSpeedBandCount]);
