/*
 * Checks the statistics panel text by text: what it writes, where and in which colour.
 * SetTrackTotals puts hours, distance and band totals straight into a track, Paint draws the panel
 * on a RecordingTarget and returns the recorded texts, and RowOf picks one row out of them by its
 * coordinates. Since the band totals are set directly, no AccumulateSpeedBands pass is needed, and
 * a test may use totals that do not add up to the track's hours.
 */
#include "chart/statistics_panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "recording_target.h"
#include "test_support.h"
#include "track/speed_bands.h"
#include "track/track.h"

namespace {

struct Placed {
  int x;
  int y;
  std::string text;
};

// Returns the panel's own texts in drawing order. The extra "x" is drawn last, so its recorded
// colour is the one the panel left set; it is taken off again before the others are checked for
// blue.
std::vector<Placed> Paint(const Track& track, int width, int n,
                          CanvasColour* colorAfter = nullptr) {
  RecordingTarget target;
  PaintStatistics(target, width, track, FirstEntries(n));
  target.GbkText(0, 0, "x", 1);  // shows the colour the panel leaves behind
  std::vector<DrawCall> texts = target.Of(DrawCall::kText);
  if (colorAfter != nullptr) *colorAfter = texts.back().color;
  texts.pop_back();
  std::vector<Placed> placed;
  for (const DrawCall& text : texts) {
    EXPECT_EQ(text.color, 0xFF0000u) << text.text << " is drawn in blue";
    placed.push_back({text.points[0].x, text.points[0].y, text.text});
  }
  return placed;
}

// Two entries make one segment that carries all the hours and kilometres, so callers paint with n
// = 2 to have them counted. The bands need kSpeedBandCount values.
void SetTrackTotals(Track& track, double hours, double km, const std::vector<double>& bands) {
  track.table[0].elapsedHours = 0;
  track.table[0].distanceKm = 0;
  track.table[1].elapsedHours = hours;
  track.table[1].distanceKm = km;
  for (int k = 0; k < kSpeedBandCount; ++k) track.bandTotals[k] = bands[k];
}

// The texts of one panel row: its label, and on the line below it the hours (or the average),
// the share (or the unit) and the percent sign. Rows 0 to 6 are the bands, row 7 the average.
struct PanelRow {
  std::string label;
  std::string value;
  std::string share;
  std::string percent;
};

PanelRow RowOf(const std::vector<Placed>& texts, int width, int row) {
  // Band labels are 45 apart from y = 20, but the average's is at 340, where the same step would
  // give 335.
  int labelY = row < 7 ? 20 + 45 * row : 340;
  PanelRow found;
  // Columns are matched by their exact distance from the right edge; a text drawn elsewhere leaves
  // its field empty, which fails the caller's comparison.
  for (const Placed& text : texts) {
    if (text.y == labelY && text.x == width - 77) found.label = text.text;
    if (text.y != labelY + 20) continue;
    if (text.x == width - 79) found.value = text.text;
    if (text.x == width - 39) found.share = text.text;
    if (text.x == width - 10) found.percent = text.text;
  }
  return found;
}

// In the order of the band indices, so that an index serves as both row and label.
const char* const kLabels[] = {
    "v>=6:", "5<=v<6:", "4<=v<5:", "3<=v<4:", "2<=v<3:", "0.5<=v<2:", "v<0.5:"};

TEST(StatisticsPanel, LaysOutEveryRow) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  // 4.5 hours, all at 3.5 km/h.
  SetTrackTotals(track, 4.5, 15.75, {0, 0, 0, 4.5, 0, 0, 0});
  CanvasColour after = 0;
  std::vector<Placed> texts = Paint(track, 800, 2, &after);
  std::vector<Placed> expected = {
      {540, 0,
       "\xCB\xD9\xB6\xC8v[km/h]\xD4\xDA\xC4\xB3\xC7\xF8\xBC\xE4\xB5\xC4\xC0\xDB\xBB\xFD\xCA\xB1"
       "\xBC\xE4[\xD0\xA1\xCA\xB1]"}};
  for (int k = 0; k < 7; ++k) {
    int y = 20 + 45 * k;
    expected.push_back({723, y, kLabels[k]});
    expected.push_back({721, y + 20, k == 3 ? "4.5" : "0."});
    expected.push_back({761, y + 20, k == 3 ? "100." : "0."});
    expected.push_back({790, y + 20, "%"});
  }
  expected.push_back({723, 340, "\xC6\xBD\xBE\xF9\xCB\xD9\xB6\xC8:"});
  expected.push_back({721, 360, "3.5"});
  expected.push_back({761, 360, "Km/h"});
  // Stops here on a missing or surplus text, as the loop below indexes both lists together.
  ASSERT_EQ(texts.size(), expected.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i].x, expected[i].x) << i;
    EXPECT_EQ(texts[i].y, expected[i].y) << i;
    EXPECT_EQ(texts[i].text, expected[i].text) << i;
  }
  // Counted in bytes, not characters: GBK takes two for a Chinese character.
  EXPECT_EQ(texts[0].text.size(), 35u);
  EXPECT_EQ(after, 0u) << "the text colour is black again afterwards";
}

// Fields cut their texts, but never so that they show another number.
TEST(StatisticsPanel, FieldsShowTheirValues) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  struct Case {
    double bandHours;
    double totalHours;
    const char* hours;
    const char* share;
  };
  // The hours have five characters and the share four, cut rather than rounded: 12.3456 h reads
  // "12.34", and 0.018056 of 0.18 h, 10.03 percent, reads "10.0".
  const Case cases[] = {
      {0.0123, 1, "0.012", "1.23"},  // 1.23e-002 hours would read "1.23e"
      {0.018056, 0.18, "0.018", "10.0"},
      {0.000123, 1, "0.000", "0.01"},       // a share of 1.23e-002 percent
      {99999.7, 99999.7, "#####", "100."},  // "100000" would read "10000"
      {1, 3, "1.", "33.3"},
      {1.03125, 4.125, "1.031", "25."},  // "1.0313" cut to five characters
      {12.3456, 100, "12.34", "12.3"},
  };
  for (const Case& c : cases) {
    SetTrackTotals(track, c.totalHours, 0, {c.bandHours, 0, 0, 0, 0, 0, 0});
    PanelRow row = RowOf(Paint(track, 800, 2), 800, kBandAtLeast6);
    EXPECT_EQ(row.value, c.hours) << c.bandHours;
    EXPECT_EQ(row.share, c.share) << c.bandHours;
  }
}

// With no entry or only one there is no duration, and 0 / 0 is NaN. The expected texts are the
// beginning of "-1.#IND", as Microsoft's older C runtime writes it, cut to four characters for a
// share and five for the average.
TEST(StatisticsPanel, ShowsUndefinedSharesOfATrackWithoutDuration) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  for (int n : {0, 1}) {
    SetTrackTotals(track, 0, 0, {0, 0, 0, 0, 0, 0, 0});
    track.table[0].elapsedHours = 0;
    std::vector<Placed> texts = Paint(track, 800, n);
    for (int k = 0; k < 7; ++k) {
      PanelRow row = RowOf(texts, 800, k);
      EXPECT_EQ(row.label, kLabels[k]) << n;
      EXPECT_EQ(row.value, "0.") << n;
      EXPECT_EQ(row.share, "-1.#") << n;
    }
    EXPECT_EQ(RowOf(texts, 800, 7).value, "-1.#I") << n;
  }
}

TEST(StatisticsPanel, MovesWithTheRightEdgeOnly) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  SetTrackTotals(track, 1, 1, {1, 0, 0, 0, 0, 0, 0});
  std::vector<Placed> wide = Paint(track, 800, 2);
  std::vector<Placed> narrow = Paint(track, 333, 2);
  ASSERT_EQ(wide.size(), narrow.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    // Every x keeps its distance from the right edge, the title's too: 540 at width 800 becomes 73
    // at 333.
    EXPECT_EQ(wide[i].x - narrow[i].x, 800 - 333) << i;
    EXPECT_EQ(wide[i].y, narrow[i].y) << i;
  }
}

}  // namespace
