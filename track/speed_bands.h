// Hours spent in each of seven speed bands, their shares and the average speed.
#pragma once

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

// Hours per band, recomputed from zero by every AccumulateSpeedBands.
extern double SpeedBandTotals[kSpeedBandCount];

// The band a speed falls in.
SpeedBand SpeedBandOf(double speedKmh);

// Sets the totals to zero, then adds the duration of every segment 1 .. n-1 of TrackTable to
// the band of its speed.
void AccumulateSpeedBands(int n);

// elapsedHours and distanceKm of entry n-1; 0 when n is 0.
double TrackTotalHours(int n);
double TrackTotalKm(int n);

// SpeedBandTotals[band] / total hours * 100.
double SpeedBandSharePercent(int band, int n);

// Total distance / total hours.
double AverageSpeedKmh(int n);
