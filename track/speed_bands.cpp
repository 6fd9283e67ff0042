/*
 * Sums a walk's hours by speed band and derives its totals, shares and averages from the table
 * entries that ComputeTrackMetrics filled, so that has to run first. TotalsOfWalk sums into its
 * own result and leaves the track unchanged. SpeedBandSharePercent instead reads track.bandTotals,
 * which AccumulateSpeedBands must have set for the same walk.
 */
#include "track/speed_bands.h"

#include "track/moving_time.h"
#include "track/track.h"

SpeedBand SpeedBandOf(double v) {
  // Tested first, so that the cast below meets only 2 to 5: a speed of 7 would give 4 + 2 - 7 =
  // -1, an index outside the hours, while 5.4 gives 4 + 2 - 5 = 1, kBand5To6.
  if (v >= 6) return kBandAtLeast6;
  // 2 <= v < 6: the whole km/h, 2 to 5, counts the bands down from 2 <= v < 3.
  if (v >= 2) return static_cast<SpeedBand>(kBand2To3 + 2 - static_cast<int>(v));
  return v >= 0.5 ? kBandHalfTo2 : kBandBelowHalf;  // not-a-number in the last
}

void SumSpeedBands(const Track& track, TrackWalk walk, double (&hours)[kSpeedBandCount]) {
  for (int band = 0; band < kSpeedBandCount; ++band) hours[band] = 0;
  const TrackPoint* table = track.table + walk.first;
  for (int i = 1; i < walk.count; ++i) {
    // An entry's speed is that of the stretch ending at it, so the stretch's hours go to the later
    // fix's band. Where time runs backwards dt is negative and lowers the sum.
    double dt = table[i].elapsedHours - table[i - 1].elapsedHours;
    SpeedBand band = SpeedBandOf(table[i].speedKmh);
    hours[band] = hours[band] + dt;
  }
}

void AccumulateSpeedBands(Track& track, TrackWalk walk) {
  SumSpeedBands(track, walk, track.bandTotals);
}

double TrackTotalHours(const Track& track, TrackWalk walk) {
  // elapsedHours counts from the walk's own first fix, so the last entry already holds the total,
  // wherever in the table the walk starts.
  return walk.count > 0 ? track.table[walk.first + walk.count - 1].elapsedHours : 0;
}

double TrackTotalKm(const Track& track, TrackWalk walk) {
  return walk.count > 0 ? track.table[walk.first + walk.count - 1].distanceKm : 0;
}

double SpeedBandSharePercent(const Track& track, int band, TrackWalk walk) {
  return track.bandTotals[band] / TrackTotalHours(track, walk) * 100;
}

double AverageSpeedKmh(const Track& track, TrackWalk walk) {
  return TrackTotalKm(track, walk) / TrackTotalHours(track, walk);
}

WalkTotals TotalsOfWalk(const Track& track, TrackWalk walk) {
  WalkTotals totals{};
  totals.fixes = walk.count;
  totals.startDays = walk.count > 0 ? track.table[walk.first].dateDays : 0;
  totals.hours = TrackTotalHours(track, walk);
  totals.km = TrackTotalKm(track, walk);
  totals.averageKmh = AverageSpeedKmh(track, walk);
  SumSpeedBands(track, walk, totals.bandHours);
  for (int band = 0; band < kSpeedBandCount; ++band) {
    // 0.5 of 2 hours gives 25. A walk of one fix has 0 hours, and 0 / 0 makes its shares
    // not-a-number.
    totals.bandSharePercent[band] = totals.bandHours[band] / totals.hours * 100;
  }
  const MovingTime moving = MovingTimeOfWalk(track, walk);
  totals.movingHours = moving.hours;
  totals.movingKm = moving.km;
  totals.movingKmh = moving.km / moving.hours;
  return totals;
}
