#include "track/speed_bands.h"

#include "track/track.h"

SpeedBand SpeedBandOf(double v) {
  if (v >= 6) return kBandAtLeast6;
  if (!(v >= 0.5)) return kBandBelowHalf;  // not-a-number too
  // 0.5 <= v < 6: one band down from 0.5 <= v < 2 for each of 2, 3, 4 and 5 that v reaches.
  return static_cast<SpeedBand>(kBandHalfTo2 - (v >= 2) - (v >= 3) - (v >= 4) - (v >= 5));
}

void AccumulateSpeedBands(Track& track, int n) {
  double* totals = track.bandTotals;
  for (int band = 0; band < kSpeedBandCount; ++band) totals[band] = 0;
  const TrackPoint* table = track.table;
  for (int i = 1; i < n; ++i) {
    double dt = table[i].elapsedHours - table[i - 1].elapsedHours;
    SpeedBand band = SpeedBandOf(table[i].speedKmh);
    totals[band] = totals[band] + dt;
  }
}

double TrackTotalHours(const Track& track, int n) {
  return n > 0 ? track.table[n - 1].elapsedHours : 0;
}

double TrackTotalKm(const Track& track, int n) {
  return n > 0 ? track.table[n - 1].distanceKm : 0;
}

double SpeedBandSharePercent(const Track& track, int band, int n) {
  return track.bandTotals[band] / TrackTotalHours(track, n) * 100;
}

double AverageSpeedKmh(const Track& track, int n) {
  return TrackTotalKm(track, n) / TrackTotalHours(track, n);
}

double MovingHours(const double (&bandHours)[kSpeedBandCount]) {
  double hours = 0;
  for (int band = 0; band < kBandBelowHalf; ++band) hours += bandHours[band];
  return hours;
}

WalkTotals TotalsOfWalk(const Track& track, int n) {
  WalkTotals totals{};
  totals.fixes = n;
  totals.startDays = n > 0 ? track.table[0].dateDays : 0;
  totals.hours = TrackTotalHours(track, n);
  totals.km = TrackTotalKm(track, n);
  totals.averageKmh = AverageSpeedKmh(track, n);
  for (int band = 0; band < kSpeedBandCount; ++band) {
    totals.bandHours[band] = track.bandTotals[band];
    totals.bandSharePercent[band] = SpeedBandSharePercent(track, band, n);
  }
  totals.movingHours = MovingHours(totals.bandHours);
  totals.movingKmh = totals.km / totals.movingHours;
  return totals;
}
