// The walks of a file and the moving time of a walk, from files written here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "test_support.h"
#include "track/day_count.h"
#include "track/moving_time.h"
#include "track/speed_bands.h"
#include "track/track.h"
#include "track/track_pipeline.h"
#include "track/walks.h"

namespace {

// Degrees of latitude per kilometre on the sphere of the metrics.
constexpr double kDegreesPerKm = 180 / (6371.004 * 3.1415926);
constexpr double kDay1 = 40000.375;  // 2009-07-06 09:00 UTC

struct Fix {
  double latitudeDeg;
  double longitudeDeg;
  double dateDays;
  bool restart = false;
};

std::string PltOf(const std::vector<Fix>& fixes) {
  std::string text = PltFile({});
  char line[128];
  for (const Fix& fix : fixes) {
    std::snprintf(line, sizeof line, "%.10f,%.10f,%d,0,%.12f\r\n", fix.latitudeDeg,
                  fix.longitudeDeg, fix.restart ? 1 : 0, fix.dateDays);
    text += line;
  }
  return text;
}

std::string IsoTime(double days) {
  const long long milliseconds = std::llround((days - 25569) * 86400000.0);
  const long long seconds = milliseconds / 1000;
  const long long dayNumber = seconds / 86400;
  int year = 0;
  int month = 0;
  int day = 0;
  CivilFromDays(dayNumber, &year, &month, &day);
  const long long rest = seconds % 86400;
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02lld:%02lld:%02lld.%03lldZ", year, month, day,
                rest / 3600, rest / 60 % 60, rest % 60, milliseconds % 1000);
  return text;
}

// A GPX file of the fixes, a new track (or a new segment) at each fix that restarts.
std::string GpxOf(const std::vector<Fix>& fixes, bool tracks) {
  std::string text = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><trk><trkseg>\n";
  char line[160];
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    if (i > 0 && fixes[i].restart) {
      text += tracks ? "</trkseg></trk><trk><trkseg>\n" : "</trkseg><trkseg>\n";
    }
    std::snprintf(line, sizeof line, "<trkpt lat=\"%.10f\" lon=\"%.10f\"><time>%s</time></trkpt>\n",
                  fixes[i].latitudeDeg, fixes[i].longitudeDeg, IsoTime(fixes[i].dateDays).c_str());
    text += line;
  }
  return text + "</trkseg></trk></gpx>\n";
}

// Walking due north at kmh from the last fix (or from 40, 116.3 at start), a fix every
// stepSeconds for minutes; the first fix new is dated start.
void Walk(std::vector<Fix>& fixes, double start, double kmh, int stepSeconds, double minutes,
          bool restart = false) {
  const double latitude = fixes.empty() ? 40 : fixes.back().latitudeDeg;
  const int steps = static_cast<int>(minutes * 60 / stepSeconds);
  for (int i = 0; i <= steps; ++i) {
    const double hours = i * stepSeconds / 3600.0;
    fixes.push_back(
        {latitude + kmh * hours * kDegreesPerKm, 116.3, start + hours / 24, restart && i == 0});
  }
}

// Three days of six hours each at 3 km/h, a fix a minute, starting at 09:00; each day a new
// track or segment where the file has them.
std::vector<Fix> ThreeDayHike() {
  std::vector<Fix> fixes;
  for (int day = 0; day < 3; ++day) Walk(fixes, kDay1 + day, 3, 60, 360, day > 0);
  return fixes;
}

TrackLoad Load(Track& track, const std::string& bytes) {
  SetTrackTraceStream(track, nullptr);
  ClearTrackTable(track);
  return RunTrackPipeline(track, TrackBytes(bytes.data(), bytes.size()));
}

}  // namespace

// A hike of three days, however its file marks the days, is three walks, each measured from its
// own first fix and starting on its own day.
TEST(Walks, AHikeOfThreeDaysIsThreeWalks) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  const std::vector<Fix> hike = ThreeDayHike();
  std::vector<Fix> oneSegment = hike;
  for (Fix& fix : oneSegment) fix.restart = false;
  struct Case {
    const char* what;
    std::string file;
  };
  const Case cases[] = {{"three GPX tracks", GpxOf(hike, true)},
                        {"three GPX segments", GpxOf(hike, false)},
                        {"one GPX segment", GpxOf(oneSegment, false)},
                        {"one PLT segment", PltOf(oneSegment)}};
  for (const Case& c : cases) {
    const TrackLoad load = Load(track, c.file);
    ASSERT_EQ(load.count, 3 * 361) << c.what;
    ASSERT_EQ(track.walkCount, 3) << c.what;
    EXPECT_EQ(track.loneFixesLeftOut, 0) << c.what;
    for (int k = 0; k < 3; ++k) {
      const TrackWalk walk = WalkOfTrack(track, k);
      EXPECT_EQ(walk.first, 361 * k) << c.what;
      EXPECT_EQ(walk.count, 361) << c.what;
      const WalkTotals totals = TotalsOfWalk(track, walk);
      EXPECT_EQ(track.table[walk.first].elapsedHours, 0) << c.what << " walk " << k;
      EXPECT_EQ(track.table[walk.first].distanceKm, 0) << c.what << " walk " << k;
      EXPECT_NEAR(totals.startDays, kDay1 + k, 1e-6) << c.what << " walk " << k;
      EXPECT_NEAR(totals.hours, 6, 1e-6) << c.what << " walk " << k;
      EXPECT_NEAR(totals.km, 18, 18e-5) << c.what << " walk " << k;
      EXPECT_NEAR(totals.bandHours[kBand3To4] + totals.bandHours[kBand2To3], 6, 1e-6)
          << c.what << " walk " << k;
      EXPECT_NEAR(totals.movingHours, 6, 1e-6) << c.what << " walk " << k;
    }
  }
}

TEST(Walks, TheGapEndsAWalkInEitherDirectionAndZeroNeverDoes) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  struct Case {
    const char* what;
    double gapHours;         // 0: the default's
    std::vector<double> at;  // hours of each fix
    int walks;
    int lone;
  };
  const Case cases[] = {
      {"9 hours apart", 0, {0, 0.5, 1, 10, 10.5}, 2, 0},
      {"just under 8 hours", 0, {0, 0.5, 8.49, 9}, 1, 0},
      {"back by 9 hours", 0, {20, 20.5, 11, 11.5}, 2, 0},
      {"a lone fix a day before", 0, {-24, 0, 0.5, 1}, 1, 1},
      {"a lone fix between two walks", 0, {0, 1, 12, 24, 25}, 2, 1},
      {"only lone fixes: one walk", 0, {0, 24, 48}, 1, 0},
      {"a gap of 0 never splits", -1, {0, 1, 100, 101}, 1, 0},
      {"a gap of 2 hours", 2, {0, 1, 3.5, 4}, 2, 0},
  };
  for (const Case& c : cases) {
    std::vector<Fix> fixes;
    for (std::size_t i = 0; i < c.at.size(); ++i) {
      fixes.push_back({40 + 0.001 * static_cast<double>(i), 116, kDay1 + c.at[i] / 24});
    }
    SetWalkGap(track, c.gapHours < 0 ? 0 : c.gapHours == 0 ? kDefaultWalkGapHours : c.gapHours);
    const TrackLoad load = Load(track, PltOf(fixes));
    ASSERT_EQ(load.count, static_cast<int>(c.at.size())) << c.what;
    EXPECT_EQ(track.walkCount, c.walks) << c.what;
    EXPECT_EQ(track.loneFixesLeftOut, c.lone) << c.what;
    int inWalks = 0;
    for (int k = 0; k < track.walkCount; ++k) {
      const TrackWalk walk = WalkOfTrack(track, k);
      inWalks += walk.count;
      EXPECT_EQ(track.table[walk.first].elapsedHours, 0) << c.what;
      const double last = track.table[walk.first + walk.count - 1].elapsedHours;
      EXPECT_LT(std::fabs(last), c.walks > 1 ? 8 : 1000) << c.what;
    }
    EXPECT_EQ(inWalks + c.lone, load.count) << c.what;
  }
  SetWalkGap(track, kDefaultWalkGapHours);
}

TEST(Walks, ParsesTheGap) {
  double hours = -1;
  EXPECT_TRUE(ParseWalkGap("4.5", &hours));
  EXPECT_EQ(hours, 4.5);
  EXPECT_TRUE(ParseWalkGap("0", &hours));
  EXPECT_EQ(hours, 0);
  for (const char* bad : {"", "-1", "4h", "nan", "inf", " "}) {
    EXPECT_FALSE(ParseWalkGap(bad, &hours)) << bad;
  }
}

// Moving time is judged by spans of 10 m: jitter at rest is not walking, a repeated fix while
// walking is not a stop, a logger that writes seldom walks all the way.
TEST(MovingTime, IsJudgedBySpansOfTenMetres) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  struct Case {
    const char* what;
    std::vector<Fix> fixes;
    double movingHours;
    double tolerance;
  };
  std::vector<Case> cases;
  {
    // 10 minutes at 4.5 km/h, 10 minutes still with 2 m of jitter at 1 Hz, 10 minutes on.
    std::vector<Fix> fixes;
    Walk(fixes, kDay1, 4.5, 1, 10);
    const Fix rest = fixes.back();
    const double metre = kDegreesPerKm / 1000;
    for (int s = 1; s <= 600; ++s) {
      const double angle = s * 2.399963;  // the golden angle: every direction in turn
      const double radius = 2.0 * ((s * 7919) % 100) / 100;
      fixes.push_back({rest.latitudeDeg + radius * std::cos(angle) * metre,
                       rest.longitudeDeg + radius * std::sin(angle) * metre / std::cos(0.7),
                       rest.dateDays + s / 86400.0});
    }
    Walk(fixes, rest.dateDays + 601 / 86400.0, 4.5, 1, 10);
    // The walking, less the few seconds it takes to leave the span of the rest: 10 m at 4.5 km/h
    // is 8 seconds.
    cases.push_back({"jitter at rest", fixes, 20.0 / 60 - 6.0 / 3600, 6.0 / 3600});
  }
  {
    // 10 km/h at 1 Hz, every third fix a repeat of the one before.
    std::vector<Fix> fixes;
    Walk(fixes, kDay1, 10, 1, 10);
    for (std::size_t i = 3; i < fixes.size(); i += 3) {
      fixes[i].latitudeDeg = fixes[i - 1].latitudeDeg;
    }
    cases.push_back({"repeated fixes", fixes, 10.0 / 60, 1e-9});
  }
  {
    std::vector<Fix> fixes;
    Walk(fixes, kDay1, 4, 300, 120);
    cases.push_back({"a fix every 5 minutes", fixes, 2, 1e-9});
  }
  {
    // 6 m in 6 seconds, then the logger off for 30 minutes, then 10 minutes of walking: the
    // span cut by the restart still moved, the restart's stretch did not.
    std::vector<Fix> fixes;
    Walk(fixes, kDay1, 3.6, 1, 0.1);
    Walk(fixes, fixes.back().dateDays + 0.5 / 24, 4.5, 1, 10, true);
    fixes[7].latitudeDeg += kDegreesPerKm;  // a km on from where it stopped
    for (std::size_t i = 8; i < fixes.size(); ++i) fixes[i].latitudeDeg += kDegreesPerKm;
    cases.push_back({"a restart within a span", fixes, 6.0 / 3600 + 10.0 / 60, 1e-9});
  }
  for (const Case& c : cases) {
    const TrackLoad load = Load(track, PltOf(c.fixes));
    ASSERT_EQ(load.count, static_cast<int>(c.fixes.size())) << c.what;
    ASSERT_EQ(track.walkCount, 1) << c.what;
    const WalkTotals totals = TotalsOfWalk(track, WalkOfTrack(track, 0));
    EXPECT_NEAR(totals.movingHours, c.movingHours, c.tolerance) << c.what;
    EXPECT_GT(totals.movingKm, 0) << c.what;
    EXPECT_LE(totals.movingKm, totals.km) << c.what;
  }
}

TEST(MovingTime, AWalkThatNeverMovedHasNoMovingSpeed) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  std::vector<Fix> fixes;
  for (int s = 0; s < 60; ++s) fixes.push_back({40, 116, kDay1 + s / 86400.0});
  Load(track, PltOf(fixes));
  const WalkTotals totals = TotalsOfWalk(track, WalkOfTrack(track, 0));
  EXPECT_EQ(totals.movingHours, 0);
  EXPECT_TRUE(std::isnan(totals.movingKmh));
}

// The moving speed is that of the moving spans alone: an hour of jitter at a table does not
// speed up the five minutes walked after it.
TEST(MovingTime, TheMovingSpeedIsThatOfTheMovingStretches) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  std::vector<Fix> fixes;
  const double metre = kDegreesPerKm / 1000;
  for (int s = 0; s < 3600; s += 5) {
    fixes.push_back({40 + (s % 2 == 0 ? 3 : -3) * metre, 116.3, kDay1 + s / 86400.0});
  }
  Walk(fixes, fixes.back().dateDays + 5 / 86400.0, 4.8, 1, 5);
  Load(track, PltOf(fixes));
  const WalkTotals totals = TotalsOfWalk(track, WalkOfTrack(track, 0));
  EXPECT_NEAR(totals.movingKmh, 4.8, 0.2);
}
