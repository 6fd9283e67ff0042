/*
 * Checks how speeds are sorted into bands and how a track's hours add up by band. SetSegment
 * writes the table by hand, AccumulateSpeedBands fills bandTotals from its first entries, and the
 * shares and averages are read after that. The times are binary fractions, so their sums are exact
 * and EXPECT_EQ can compare them.
 */
#include "track/speed_bands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "test_support.h"
#include "track/track.h"

namespace {

TEST(SpeedBands, PutsEverySpeedInOneBand) {
  struct Case {
    double speed;
    SpeedBand band;
  };
  // A band includes its lower bound: 5 and 5.999 are both in kBand5To6. Negative speeds and NaN
  // fall into the lowest band.
  const Case cases[] = {
      {HUGE_VAL, kBandAtLeast6},
      {1e9, kBandAtLeast6},
      {6, kBandAtLeast6},
      {5.999, kBand5To6},
      {5, kBand5To6},
      {4.5, kBand4To5},
      {4, kBand4To5},
      {3.999, kBand3To4},
      {3, kBand3To4},
      {2, kBand2To3},
      {1.999, kBandHalfTo2},
      {0.5, kBandHalfTo2},
      {0.4999, kBandBelowHalf},
      {0, kBandBelowHalf},
      {-3, kBandBelowHalf},
      {-HUGE_VAL, kBandBelowHalf},
      {std::nan(""), kBandBelowHalf},
  };
  for (const Case& c : cases) EXPECT_EQ(SpeedBandOf(c.speed), c.band) << c.speed;
}

// elapsedHours counts from the track's start: a segment lasts its entry's hours less those of the
// entry before.
void SetSegment(Track& track, int i, double elapsedHours, double speedKmh) {
  track.table[i].elapsedHours = elapsedHours;
  track.table[i].speedKmh = speedKmh;
  track.table[i].distanceKm = 0;
}

TEST(SpeedBands, AddsEachSegmentsDurationToItsBand) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  SetSegment(track, 0, 0, 0);
  SetSegment(track, 1, 1, 6.5);
  SetSegment(track, 2, 1.5, 3.5);
  SetSegment(track, 3, 1.5, std::nan(""));  // zero time step
  SetSegment(track, 4, 1.25, -2);           // backwards
  SetSegment(track, 5, 3.25, 0.5);
  track.table[5].distanceKm = 13;
  AccumulateSpeedBands(track, FirstEntries(6));
  // Entry 2 adds 1.5 - 1 = 0.5 h and entry 5 adds 3.25 - 1.25 = 2 h; the step backwards leaves
  // -0.25 h, so the sum stays the last entry's 3.25 h.
  const double expected[kSpeedBandCount] = {1, 0, 0, 0.5, 0, 2, -0.25};
  double sum = 0;
  for (int k = 0; k < kSpeedBandCount; ++k) {
    EXPECT_EQ(track.bandTotals[k], expected[k]) << k;
    sum += track.bandTotals[k];
  }
  EXPECT_EQ(sum, TrackTotalHours(track, FirstEntries(6)));
  EXPECT_EQ(SpeedBandSharePercent(track, kBandHalfTo2, FirstEntries(6)), 2 / 3.25 * 100);
  EXPECT_EQ(AverageSpeedKmh(track, FirstEntries(6)), 4);
  // Totals start from zero on every pass.
  AccumulateSpeedBands(track, FirstEntries(6));
  EXPECT_EQ(track.bandTotals[kBandAtLeast6], 1);
}

TEST(SpeedBands, ATrackWithoutDurationHasNoShares) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  for (int n : {0, 1}) {
    SetSegment(track, 0, 0, 0);
    SetSegment(track, 1, 5, 5);
    // A stale total, which the pass must clear even when there is no segment to add.
    track.bandTotals[3] = 7;
    AccumulateSpeedBands(track, FirstEntries(n));
    for (int k = 0; k < kSpeedBandCount; ++k) EXPECT_EQ(track.bandTotals[k], 0) << n;
    EXPECT_EQ(TrackTotalHours(track, FirstEntries(n)), 0);
    EXPECT_TRUE(std::isnan(SpeedBandSharePercent(track, 0, FirstEntries(n))));
    EXPECT_TRUE(std::isnan(AverageSpeedKmh(track, FirstEntries(n))));
  }
}

}  // namespace
