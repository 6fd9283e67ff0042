#include "track/speed_bands.h"

#include <gtest/gtest.h>

#include <cmath>

#include "track/track_table.h"

namespace {

TEST(SpeedBands, PutsEverySpeedInOneBand) {
  struct Case {
    double speed;
    SpeedBand band;
  };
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

void SetSegment(int i, double elapsedHours, double speedKmh) {
  TrackTable[i].elapsedHours = elapsedHours;
  TrackTable[i].speedKmh = speedKmh;
  TrackTable[i].distanceKm = 0;
}

TEST(SpeedBands, AddsEachSegmentsDurationToItsBand) {
  SetSegment(0, 0, 0);
  SetSegment(1, 1, 6.5);
  SetSegment(2, 1.5, 3.5);
  SetSegment(3, 1.5, std::nan(""));  // zero time step
  SetSegment(4, 1.25, -2);           // backwards
  SetSegment(5, 3.25, 0.5);
  TrackTable[5].distanceKm = 13;
  AccumulateSpeedBands(6);
  const double expected[kSpeedBandCount] = {1, 0, 0, 0.5, 0, 2, -0.25};
  double sum = 0;
  for (int k = 0; k < kSpeedBandCount; ++k) {
    EXPECT_EQ(SpeedBandTotals[k], expected[k]) << k;
    sum += SpeedBandTotals[k];
  }
  EXPECT_EQ(sum, TrackTotalHours(6));
  EXPECT_EQ(SpeedBandSharePercent(kBandHalfTo2, 6), 2 / 3.25 * 100);
  EXPECT_EQ(AverageSpeedKmh(6), 4);
  // Totals start from zero on every pass.
  AccumulateSpeedBands(6);
  EXPECT_EQ(SpeedBandTotals[kBandAtLeast6], 1);
}

TEST(SpeedBands, ATrackWithoutDurationHasNoShares) {
  for (int n : {0, 1}) {
    SetSegment(0, 0, 0);
    SetSegment(1, 5, 5);
    SpeedBandTotals[3] = 7;
    AccumulateSpeedBands(n);
    for (int k = 0; k < kSpeedBandCount; ++k) EXPECT_EQ(SpeedBandTotals[k], 0) << n;
    EXPECT_EQ(TrackTotalHours(n), 0);
    EXPECT_TRUE(std::isnan(SpeedBandSharePercent(0, n)));
    EXPECT_TRUE(std::isnan(AverageSpeedKmh(n)));
  }
}

}  // namespace
