#include "track/speed_bands.h"

#include "track/track_table.h"

double SpeedBandTotals[kSpeedBandCount];

SpeedBand SpeedBandOf(double v) {
  if (v >= 6) return kBandAtLeast6;
  if (!(v >= 0.5)) return kBandBelowHalf;  // not-a-number too
  // 0.5 <= v < 6: one band down from 0.5 <= v < 2 for each of 2, 3, 4 and 5 that v reaches.
  return static_cast<SpeedBand>(kBandHalfTo2 - (v >= 2) - (v >= 3) - (v >= 4) - (v >= 5));
}

void AccumulateSpeedBands(int n) {
  for (double& total : SpeedBandTotals) total = 0;
  for (int i = 1; i < n; ++i) {
    double dt = TrackTable[i].elapsedHours - TrackTable[i - 1].elapsedHours;
    SpeedBand band = SpeedBandOf(TrackTable[i].speedKmh);
    SpeedBandTotals[band] = SpeedBandTotals[band] + dt;
  }
}

double TrackTotalHours(int n) {
  return n > 0 ? TrackTable[n - 1].elapsedHours : 0;
}

double TrackTotalKm(int n) {
  return n > 0 ? TrackTable[n - 1].distanceKm : 0;
}

double SpeedBandSharePercent(int band, int n) {
  return SpeedBandTotals[band] / TrackTotalHours(n) * 100;
}

double AverageSpeedKmh(int n) {
  return TrackTotalKm(n) / TrackTotalHours(n);
}
