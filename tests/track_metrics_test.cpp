#include "track/track_metrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "test_support.h"
#include "track/track.h"

namespace {

void SetFix(Track& track, int i, double latitude, double longitude, double date,
            double segmentCode = 0) {
  track.table[i].latitudeDeg = latitude;
  track.table[i].longitudeDeg = longitude;
  track.table[i].dateDays = date;
  track.table[i].segmentCode = segmentCode;
}

constexpr double kHour = 1.0 / 24;

TEST(TrackMetrics, MeasuresSegmentsOnTheSphere) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  struct Case {
    const char* name;
    double lat0, lon0, lat1, lon1;
    double expectedKm;
  };
  const double degreeKm = 6371.004 * 3.1415926 / 180;
  const Case cases[] = {
      {"one degree along the equator", 0, 0, 0, 1, degreeKm},
      {"north step", 40, 116, 40.01, 116, 0.01 * degreeKm},
      {"north step elsewhere", -33, 151, -33.01, 151, 0.01 * degreeKm},
      {"east step at 40 degrees", 40, 116, 40, 116.01, 0.852},
  };
  for (const Case& c : cases) {
    SetFix(track, 0, c.lat0, c.lon0, 40000);
    SetFix(track, 1, c.lat1, c.lon1, 40000 + kHour);
    ComputeTrackMetrics(track, 2);
    EXPECT_NEAR(track.table[1].segmentKm, c.expectedKm, 1e-3) << c.name;
    EXPECT_EQ(track.table[1].distanceKm, track.table[1].segmentKm) << c.name;
    EXPECT_NEAR(track.table[1].speedKmh, c.expectedKm, 1e-3) << c.name;
  }
}

// Three real fixes a few metres and six seconds apart. The expected bits are those of the
// formulas evaluated in another language's doubles in the same order: angles as degrees x
// 3.1415926 / 180, c = cos(dlon) x (cos(lat1) x cos(lat2)) + (sin(lat1) x sin(lat2)),
// acos(c) x 6371.004, hours (date - first date) x 24, speed as distance step / hour step.
// About 3.5 m and 2.8 m in 6 s each: 2.11 and 1.70 km/h.
TEST(TrackMetrics, FollowsTheOrderOfOperations) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  SetFix(track, 0, 39.984702, 116.318417, 39744.1201851852);
  SetFix(track, 1, 39.984683, 116.31845, 39744.1202546296);
  SetFix(track, 2, 39.984686, 116.318417, 39744.1203240741);
  ComputeTrackMetrics(track, 3);
  struct Expected {
    double segmentKm, distanceKm, elapsedHours, speedKmh;
  };
  const Expected expected[] = {
      {0x1.cce8a5326b4ffp-9, 0x1.cce8a5326b4ffp-9, 0x1.b4e807p-10, 0x1.0e105d58e1978p+1},
      {0x1.7338a8f473d8cp-9, 0x1.a010a7136f946p-8, 0x1.b4e81d8p-9, 0x1.b3064d6834922p+0},
  };
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(track.table[i].segmentKm, expected[i - 1].segmentKm) << i;
    EXPECT_EQ(track.table[i].distanceKm, expected[i - 1].distanceKm) << i;
    EXPECT_EQ(track.table[i].elapsedHours, expected[i - 1].elapsedHours) << i;
    EXPECT_EQ(track.table[i].speedKmh, expected[i - 1].speedKmh) << i;
  }
}

// Walks repeat their steps of longitude: each segment is still what the formula gives for its
// own step, bit for bit, whether its step was met before or not, and among more steps than the
// computation keeps cosines of.
TEST(TrackMetrics, RepeatedStepsMeasureAsTheFormulaDoes) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  constexpr int kFixes = 20000;
  std::mt19937_64 random(20261217);
  double longitude = 116.306483;
  for (int i = 0; i < kFixes; ++i) {
    SetFix(track, i, 40.013812 + (i % 7) * 1e-6, longitude, 39745.98 + i * 5e-5);
    // Mostly a few small steps, now and then one of thousands.
    const int micro = random() % 4 != 0 ? static_cast<int>(random() % 9) - 4
                                        : static_cast<int>(random() % 6001) - 3000;
    longitude += micro * 1e-6;
  }
  ComputeTrackMetrics(track, kFixes);
  for (int i = 1; i < kFixes; ++i) {
    const TrackPoint& previous = track.table[i - 1];
    const TrackPoint& point = track.table[i];
    if (point.latitudeDeg == previous.latitudeDeg && point.longitudeDeg == previous.longitudeDeg)
      continue;
    const double phi0 = DegreesToRadians(previous.latitudeDeg);
    const double phi1 = DegreesToRadians(point.latitudeDeg);
    double c = std::cos(DegreesToRadians(previous.longitudeDeg - point.longitudeDeg)) *
                   (std::cos(phi0) * std::cos(phi1)) +
               (std::sin(phi0) * std::sin(phi1));
    c = c > 1 ? 1 : c;
    ASSERT_EQ(point.segmentKm, std::acos(c) * kEarthRadiusKm) << i;
  }
}

TEST(TrackMetrics, TakesTimesFromTheFirstFix) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  SetFix(track, 0, 1, 1, 40534.5);
  SetFix(track, 1, 1, 1, 40534.75);
  ComputeTrackMetrics(track, 2);
  EXPECT_EQ(track.table[0].elapsedHours, 0);
  EXPECT_EQ(track.table[1].elapsedHours, 6);
}

TEST(TrackMetrics, ZeroesTheFirstEntryWhateverTheCount) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  for (int n : {0, 1, 2}) {
    track.table[0] = {1, 2, 3, 4, 5, 6, 7, 8, 0};
    track.table[1] = {1, 2, 3, 4.5, 5, 6, 7, 8, 0};
    ComputeTrackMetrics(track, n);
    EXPECT_EQ(track.table[0].segmentKm, 0) << n;
    EXPECT_EQ(track.table[0].distanceKm, 0) << n;
    EXPECT_EQ(track.table[0].elapsedHours, 0) << n;
    EXPECT_EQ(track.table[0].speedKmh, 0) << n;
    EXPECT_EQ(track.table[0].latitudeDeg, 1) << n;
    if (n < 2) {
      EXPECT_EQ(track.table[1].segmentKm, 5) << "entry 1 is outside a track of " << n;
    }
  }
}

// A repeated position whose law-of-cosines sum rounds above 1 measures 0 km, and the
// distances after it stay finite.
TEST(TrackMetrics, ARepeatedPositionMeasuresZero) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  // At this latitude the cosine sum of a repeated fix rounds to 1 + 2^-52.
  const double latitude = 39.900066;
  const double longitude = 116.32661;
  double phi = latitude * 3.1415926 / 180;
  double sum = std::cos(0.0) * (std::cos(phi) * std::cos(phi)) + (std::sin(phi) * std::sin(phi));
  ASSERT_GT(sum, 1.0) << "choose a latitude whose sum rounds above 1";
  SetFix(track, 0, latitude - 0.001, longitude, 40000);
  SetFix(track, 1, latitude, longitude, 40000 + kHour);
  SetFix(track, 2, latitude, longitude, 40000 + 2 * kHour);
  SetFix(track, 3, latitude + 0.001, longitude, 40000 + 3 * kHour);
  ComputeTrackMetrics(track, 4);
  EXPECT_EQ(track.table[2].segmentKm, 0);
  EXPECT_EQ(track.table[2].speedKmh, 0);
  EXPECT_TRUE(std::isfinite(track.table[3].distanceKm));
  EXPECT_NEAR(track.table[3].distanceKm, 0.002 * 6371.004 * 3.1415926 / 180, 1e-6);
}

// Two fixes at one place are 0 km apart wherever the cosine sum rounds: below 1 the arc cosine
// alone would leave about 0.0001 km for each.
TEST(TrackMetrics, TwoFixesAtOnePlaceAreZeroApart) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  int sumsBelowOne = 0;
  for (int step = 0; step < 400; ++step) {
    const double latitude = -80 + step * 0.4000123;
    const double phi = latitude * 3.1415926 / 180;
    const double sum =
        std::cos(0.0) * (std::cos(phi) * std::cos(phi)) + (std::sin(phi) * std::sin(phi));
    sumsBelowOne += sum < 1.0;
    SetFix(track, 0, latitude, 116.32661, 40000);
    SetFix(track, 1, latitude, 116.32661, 40000 + kHour);
    ComputeTrackMetrics(track, 2);
    EXPECT_EQ(track.table[1].segmentKm, 0) << latitude;
    EXPECT_EQ(track.table[1].distanceKm, 0) << latitude;
    EXPECT_EQ(track.table[1].speedKmh, 0) << latitude;
  }
  EXPECT_GT(sumsBelowOne, 0) << "no latitude here shows a sum that rounds below 1";
}

// A fix whose segment code is 1 starts a new segment: the stretch that ends at it adds no
// distance, and its time counts at speed 0. Any other code, and the first fix's, changes nothing.
TEST(TrackMetrics, ARestartAddsNoDistance) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  struct Case {
    const char* name;
    double firstCode, secondCode;
    bool restart;
  };
  const Case cases[] = {
      {"no flag", 0, 0, false},
      {"a restart", 0, 1, true},
      {"another code", 0, 2, false},
      {"the first fix's flag", 1, 0, false},
  };
  for (const Case& c : cases) {
    SetFix(track, 0, 40, 116, 40000, c.firstCode);
    SetFix(track, 1, 40.09, 116, 40000 + kHour / 2, c.secondCode);  // 10 km by bus in half an hour
    SetFix(track, 2, 40.1, 116, 40000 + kHour);
    ComputeTrackMetrics(track, 3);
    const double bus = 0.09 * 6371.004 * 3.1415926 / 180;
    const double walk = 0.01 * 6371.004 * 3.1415926 / 180;
    if (c.restart) {
      EXPECT_EQ(track.table[1].segmentKm, 0) << c.name;
      EXPECT_EQ(track.table[1].speedKmh, 0) << c.name;
    } else {
      EXPECT_NEAR(track.table[1].segmentKm, bus, 1e-6) << c.name;
      EXPECT_NEAR(track.table[1].speedKmh, 2 * bus, 1e-5) << c.name;
    }
    EXPECT_NEAR(track.table[1].elapsedHours, 0.5, 1e-9) << c.name;
    EXPECT_NEAR(track.table[2].distanceKm, (c.restart ? 0 : bus) + walk, 1e-6) << c.name;
    EXPECT_NEAR(track.table[2].speedKmh, 2 * walk, 1e-5) << c.name;
  }
}

TEST(TrackMetrics, KeepsInfiniteAndNegativeSpeedsOfBadTimeSteps) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  SetFix(track, 0, 40, 116, 40000);
  SetFix(track, 1, 40.01, 116, 40000);          // moved in no time
  SetFix(track, 2, 40.01, 116, 40000);          // stood still in no time
  SetFix(track, 3, 40.02, 116, 40000 - kHour);  // backwards in time
  ComputeTrackMetrics(track, 4);
  EXPECT_EQ(track.table[1].speedKmh, HUGE_VAL);
  EXPECT_TRUE(std::isnan(track.table[2].speedKmh));
  EXPECT_LT(track.table[3].speedKmh, 0);
}

TEST(TrackMetrics, OppositePointsAreHalfATurnApart) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  SetFix(track, 0, 0, 0, 40000);
  SetFix(track, 1, 0, 180, 40001);
  ComputeTrackMetrics(track, 2);
  EXPECT_NEAR(track.table[1].segmentKm, 6371.004 * 3.1415926, 1e-6);
}

}  // namespace
