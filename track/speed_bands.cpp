#include "track/speed_bands.h"

#include "track/track_table.h"

double SpeedBandTotals[kSpeedBandCount];

SpeedBand SpeedBandOf(double v) {
  if (v >= 6) return kBandAtLeast6;
  if (v >= 5 && v < 6) return kBand5To6;
  if (v >= 4 && v < 5) return kBand4To5;
  if (v >= 3 && v < 4) return kBand3To4;
  if (v >= 2 && v < 3) return kBand2To3;
  if (v >= 0.5 && v < 2) return kBandHalfTo2;
  return kBandBelowHalf;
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
