#include "chart/chart_plot.h"

#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "chart/client_area.h"
#include "chart/pixels.h"
#include "platform/text_cells.h"
#include "recording_target.h"
#include "test_support.h"
#include "track/speed_bands.h"
#include "track/track.h"
#include "track/track_pipeline.h"

namespace {

struct Sample {
  double elapsedHours;
  double speedKmh;
};

int SetTrack(Track& track, const std::vector<Sample>& samples) {
  for (std::size_t i = 0; i < samples.size(); ++i) {
    track.table[i].elapsedHours = samples[i].elapsedHours;
    track.table[i].speedKmh = samples[i].speedKmh;
  }
  return static_cast<int>(samples.size());
}

RecordingTarget Paint(const Track& track, int width, int height, int n) {
  RecordingTarget target;
  PaintChart(target, width, height, track, FirstEntries(n));
  return target;
}

// The frame's four lines, drawn first.
std::vector<DrawCall> FrameLines(const RecordingTarget& target) {
  std::vector<DrawCall> lines = target.Of(DrawCall::kLine);
  lines.resize(std::min<std::size_t>(lines.size(), 4));
  return lines;
}

// Grid lines: everything drawn after the frame, across (speed lines) or upright (hour lines).
std::vector<DrawCall> GridLines(const RecordingTarget& target, bool across) {
  std::vector<DrawCall> lines = target.Of(DrawCall::kLine);
  std::vector<DrawCall> found;
  for (std::size_t i = 4; i < lines.size(); ++i) {
    bool horizontal = lines[i].points[0].y == lines[i].points[1].y;
    if (horizontal == across) found.push_back(lines[i]);
  }
  return found;
}
std::vector<DrawCall> SpeedLines(const RecordingTarget& target) {
  return GridLines(target, true);
}
std::vector<DrawCall> HourLines(const RecordingTarget& target) {
  return GridLines(target, false);
}

// The digits of the speed lines, left of the frame.
std::vector<DrawCall> SpeedLabels(const RecordingTarget& target) {
  std::vector<DrawCall> labels;
  for (const DrawCall& text : target.Of(DrawCall::kText)) {
    if (text.points[0].x == 20) labels.push_back(text);
  }
  return labels;
}

// The one text with these bytes.
DrawCall TextOf(const RecordingTarget& target, const std::string& bytes) {
  std::vector<DrawCall> found;
  for (const DrawCall& text : target.Of(DrawCall::kText)) {
    if (text.text == bytes) found.push_back(text);
  }
  EXPECT_EQ(found.size(), 1u) << bytes;
  return found.empty() ? DrawCall{} : found[0];
}

// Hour labels: the texts drawn on the row below the frame.
std::vector<DrawCall> HourLabels(const RecordingTarget& target, int height) {
  std::vector<DrawCall> labels;
  for (const DrawCall& text : target.Of(DrawCall::kText)) {
    if (text.points[0].y == height - 38) labels.push_back(text);
  }
  return labels;
}

TEST(PixelFromDouble, TruncatesAndKeepsTheLow32Bits) {
  struct Case {
    double value;
    int pixel;
  };
  const Case cases[] = {
      {1.9, 1},
      {-1.9, -1},
      {0.0, 0},
      {4294967301.0, 5},            // 2^32 + 5
      {-2147483649.0, 2147483647},  // -2^31 - 1
      {2147483648.0, -2147483647 - 1},
      {9.2e18, static_cast<int>(static_cast<std::uint32_t>(9200000000000000000ULL))},
      {9223372036854775808.0, 0},  // 2^63: beyond the 64-bit range
      {-9223372036854775808.0, 0},
      {-9223372036854774784.0, 1024},  // -2^63 + 1024
      {HUGE_VAL, 0},
      {-HUGE_VAL, 0},
      {std::nan(""), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(PixelFromDouble(c.value), c.pixel) << c.value;
}

TEST(ChartPlot, DrawsTheFrameFirst) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  RecordingTarget target = Paint(track, 800, 600, 0);
  std::vector<DrawCall> lines = FrameLines(target);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(target.calls.front().kind, DrawCall::kLine) << "the frame is drawn first";
  const CanvasPoint frame[5] = {{40, 20}, {40, 560}, {720, 560}, {720, 20}, {40, 20}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(lines[i].points[0], frame[i]) << i;
    EXPECT_EQ(lines[i].points[1], frame[i + 1]) << i;
  }
}

TEST(ChartPlot, PlacesCurveVertices) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  // 800 x 600: PW 680, PH 540.
  int n = SetTrack(track, {{0, 0},
                           {1, 5},
                           {2, 10},
                           {2.5, 12},
                           {3, -1},
                           {3.4, HUGE_VAL},
                           {3.4, std::nan("")},
                           {4, 3.5}});
  RecordingTarget target = Paint(track, 800, 600, n);
  std::vector<DrawCall> curves = target.Of(DrawCall::kPolyline);
  ASSERT_EQ(curves.size(), 1u);
  // Every stretch but the one of no time lasts five minutes or more: each is drawn level, a
  // vertex at its start at its speed before the vertex at its end.
  const std::vector<CanvasPoint> expected = {
      {40, 560},               // start: left edge, bottom
      {40, 290},  {210, 290},  // 680 * 1 / 4 = 170; 540 * 0.5 = 270
      {210, 20},  {380, 20},   // 10 km/h: top edge
      {380, -87}, {465, -87},  // above the frame: 540 * -0.2 = -107.99... truncates to -107
      {465, 614}, {550, 614},  // below the frame
      {550, 20},  {618, 20},   // infinite speed: on the top edge (680 * 3.4 / 4 = 578)
      {618, 20},               // not a number too, no time after the one before: one vertex
      {618, 371}, {720, 371},  // 540 * 0.65 = 351 (truncated)
  };
  EXPECT_EQ(curves[0].points, expected);
}

TEST(ChartPlot, ZeroTotalTimePutsEveryVertexOnTheLeftEdge) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  for (int n : {1, 3}) {
    SetTrack(track, {{0, 0}, {0, 4}, {0, 2}});
    RecordingTarget target = Paint(track, 800, 600, n);
    std::vector<DrawCall> curves = target.Of(DrawCall::kPolyline);
    ASSERT_EQ(curves.size(), 1u);
    ASSERT_EQ(curves[0].points.size(), static_cast<std::size_t>(n));
    for (const CanvasPoint& vertex : curves[0].points) EXPECT_EQ(vertex.x, 40);
    EXPECT_EQ(curves[0].points[0].y, 560);
    EXPECT_TRUE(HourLines(target).empty());
  }
}

TEST(ChartPlot, WithoutFixesShowsFrameSpeedGridAndCaptions) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  RecordingTarget target = Paint(track, 800, 600, 0);
  EXPECT_TRUE(target.Of(DrawCall::kPolyline).empty());
  EXPECT_EQ(target.Of(DrawCall::kLine).size(), 4u + 9u);
  EXPECT_EQ(SpeedLines(target).size(), 9u);
  std::vector<DrawCall> texts = target.Of(DrawCall::kText);
  ASSERT_EQ(texts.size(), 9u + 2u);
  const std::string speedCaption = "\xCB\xD9\xB6\xC8(\xB9\xAB\xC0\xEF/\xD0\xA1\xCA\xB1)";
  EXPECT_EQ(TextOf(target, speedCaption).points[0], (CanvasPoint{0, 0}));
  EXPECT_EQ(TextOf(target, "\xCA\xB1\xBC\xE4(\xD0\xA1\xCA\xB1)").points[0],
            (CanvasPoint{728, 560}));
  EXPECT_EQ(texts.back().text, "\xCA\xB1\xBC\xE4(\xD0\xA1\xCA\xB1)") << "the captions come last";
  for (const DrawCall& text : texts) EXPECT_EQ(text.color, 0u);
}

TEST(ChartPlot, SpeedGridFollowsThePlotHeight) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  struct Case {
    int height;
    int lineY[9];
  };
  const Case cases[] = {
      // PH 540: exact tenths.
      {600, {506, 452, 398, 344, 290, 236, 182, 128, 74}},
      // PH 541: (541 * s) / 10 truncates.
      {601, {507, 453, 399, 345, 291, 237, 183, 129, 75}},
      // PH 0: every line on the frame's bottom.
      {60, {20, 20, 20, 20, 20, 20, 20, 20, 20}},
  };
  for (const Case& c : cases) {
    RecordingTarget target = Paint(track, 800, c.height, 0);
    std::vector<DrawCall> lines = SpeedLines(target);
    std::vector<DrawCall> texts = SpeedLabels(target);
    ASSERT_EQ(lines.size(), 9u);
    ASSERT_EQ(texts.size(), 9u);
    for (int s = 1; s <= 9; ++s) {
      const DrawCall& line = lines[s - 1];
      EXPECT_EQ(line.points[0], (CanvasPoint{40, c.lineY[s - 1]})) << c.height << " s=" << s;
      EXPECT_EQ(line.points[1], (CanvasPoint{720, c.lineY[s - 1]})) << c.height << " s=" << s;
      EXPECT_EQ(texts[s - 1].text, std::string(1, static_cast<char>('0' + s)));
      EXPECT_EQ(texts[s - 1].points[0], (CanvasPoint{20, c.lineY[s - 1] - 5}));
    }
  }
}

TEST(ChartPlot, AVertexAtAGridSpeedLiesOnItsLineOrJustAbove) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  for (int height : {600, 601, 477, 478}) {
    // A minute a stretch: a vertex a fix.
    std::vector<Sample> samples = {{0, 0}};
    for (int s = 1; s <= 9; ++s)
      samples.push_back({static_cast<double>(s) / 60, static_cast<double>(s)});
    int n = SetTrack(track, samples);
    RecordingTarget target = Paint(track, 800, height, n);
    std::vector<CanvasPoint> vertices = target.Of(DrawCall::kPolyline)[0].points;
    std::vector<DrawCall> lines = SpeedLines(target);
    ASSERT_EQ(lines.size(), 9u);
    for (int s = 1; s <= 9; ++s) {
      int lineY = lines[s - 1].points[0].y;
      int y = vertices[s].y;
      EXPECT_TRUE(y == lineY || y == lineY - 1) << "height " << height << " s=" << s;
    }
    // At 5 km/h: on the line when PH is even, one pixel above when odd.
    EXPECT_EQ(vertices[5].y, lines[4].points[0].y - ((height - 60) % 2));
  }
}

// Hour h stands where the curve is at h hours: x = 40 + truncate(PW * h / total hours).
TEST(ChartPlot, HourLinesStandWhereTheCurveIsAtThatHour) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  struct Case {
    double hours;
    std::vector<int> lineX;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {0.9, {}, {}},
      {1.5, {493}, {"1"}},  // 40 + truncate(680 / 1.5): two thirds across, not the right edge
      {2.5, {312, 584}, {"1", "2"}},
      // A whole number of hours: the last line on the right edge.
      {3, {266, 493, 720}, {"1", "2", "3"}},
      {12,
       {96, 153, 210, 266, 323, 380, 436, 493, 550, 606, 663, 720},
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
      {12.2,
       {95, 151, 207, 262, 318, 374, 430, 485, 541, 597, 653, 708},
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
  };
  for (const Case& c : cases) {
    int n = SetTrack(track, {{0, 0}, {c.hours, 3}});
    RecordingTarget target = Paint(track, 800, 600, n);
    std::vector<DrawCall> lines = HourLines(target);
    std::vector<DrawCall> labels = HourLabels(target, 600);
    ASSERT_EQ(lines.size(), c.lineX.size()) << c.hours;
    ASSERT_EQ(labels.size(), c.labels.size()) << c.hours;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].points[0], (CanvasPoint{c.lineX[i], 20})) << c.hours;
      EXPECT_EQ(lines[i].points[1], (CanvasPoint{c.lineX[i], 560})) << c.hours;
      EXPECT_EQ(labels[i].text, c.labels[i]) << c.hours;
      EXPECT_EQ(labels[i].points[0], (CanvasPoint{c.lineX[i] - 6, 562})) << c.hours;
    }
  }
}

// A walk of 1.5 hours, 4.5 km/h for the first hour and 2.5 km/h after it: the hour line stands
// on the step of the curve, whatever the width.
TEST(ChartPlot, TheFirstHourLineMeetsTheCurveAtOneHour) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  std::vector<Sample> samples;
  for (int minute = 0; minute <= 90; ++minute) {
    samples.push_back({minute / 60.0, minute == 0 ? 0 : minute <= 60 ? 4.5 : 2.5});
  }
  int n = SetTrack(track, samples);
  for (int width : {800, 1000, 333}) {
    RecordingTarget target = Paint(track, width, 600, n);
    std::vector<DrawCall> lines = HourLines(target);
    ASSERT_EQ(lines.size(), 1u) << width;
    const int plotWidth = width - 120;
    EXPECT_EQ(lines[0].points[0].x, 40 + static_cast<int>(plotWidth / 1.5)) << width;
    EXPECT_EQ(lines[0].points[0].x, target.Of(DrawCall::kPolyline)[0].points[60].x)
        << width << ": the vertex at one hour";
  }
}

// A label shows its hour whole, however many digits it has.
TEST(ChartPlot, HourLabelsShowTheirWholeNumber) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  int n = SetTrack(track, {{0, 0}, {123.7, 3}});
  RecordingTarget target = Paint(track, 3600, 600, n);  // 28 pixels an hour: every hour
  std::vector<DrawCall> labels = HourLabels(target, 600);
  ASSERT_EQ(labels.size(), 123u);
  EXPECT_EQ(labels[98].text, "99");
  EXPECT_EQ(labels[99].text, "100");
  EXPECT_EQ(labels[122].text, "123");
}

// Hour labels never run into each other: lines stand at every step-th hour only, the smallest
// step of 1, 2, 5, 10, 20, 50, ... that puts them a character more than the longest label
// apart; where every hour has that room, every hour has a line.
TEST(ChartPlot, HourLabelsStandApart) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  struct Case {
    double hours;
    int width, height;
    std::int64_t step;
  };
  const Case cases[] = {
      {50.8, 800, 600, 2},       {50.8, 365, 416, 5}, {21152.3, 800, 600, 2000},
      {21152.3, 365, 416, 5000}, {12, 800, 600, 1},   {3.5, 365, 416, 1},
      {4.2, 150, 300, 2},  // 30 pixels for 4.2 hours: 14 for two
      {7, 130, 300, 10},   // 10 pixels: the search ends at 10, past the hours: no line
  };
  for (const Case& c : cases) {
    int n = SetTrack(track, {{0, 0}, {c.hours, 3}});
    RecordingTarget target = Paint(track, c.width, c.height, n);
    std::vector<DrawCall> lines = HourLines(target);
    std::vector<DrawCall> labels = HourLabels(target, c.height);
    const std::int64_t whole = static_cast<std::int64_t>(c.hours);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(whole / c.step)) << c.hours << " " << c.width;
    ASSERT_EQ(labels.size(), lines.size());
    const double plotWidth = c.width - 120;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::int64_t hour = c.step * static_cast<std::int64_t>(i + 1);
      EXPECT_EQ(labels[i].text, std::to_string(hour)) << c.hours << " " << c.width;
      EXPECT_EQ(lines[i].points[0].x,
                40 + static_cast<int>(plotWidth * static_cast<double>(hour) / c.hours));
      if (i > 0) {
        const int previousEnd =
            labels[i - 1].points[0].x + 7 * static_cast<int>(labels[i - 1].text.size());
        EXPECT_GT(labels[i].points[0].x, previousEnd) << c.hours << " " << c.width << " " << hour;
      }
    }
  }
}

// A plot without width puts many hours on one column: one line and one label per column, the
// last hour's, which is what drawing every hour would leave on the screen.
TEST(ChartPlot, ManyHoursDrawOnePerColumnWithTheSamePicture) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  for (std::int64_t hours : {681, 1000, 100000}) {
    int n = SetTrack(track, {{0, 0}, {static_cast<double>(hours) + 0.5, 3}});
    RecordingTarget target = Paint(track, 100, 600, n);  // PW = -20
    std::vector<DrawCall> lines = HourLines(target);
    std::vector<DrawCall> labels = HourLabels(target, 600);
    // The screen after drawing every hour in turn: lines end above the labels' row, and a
    // label covers the earlier ones at its place.
    std::set<int> screenLines;
    std::map<int, std::string> screenLabels;
    const double total = static_cast<double>(hours) + 0.5;
    for (std::int64_t h = 1; h <= hours; ++h) {
      int x = static_cast<int>(-20.0 * static_cast<double>(h) / total) + 40;
      screenLines.insert(x);
      screenLabels[x] = std::to_string(h);
    }
    ASSERT_EQ(lines.size(), labels.size());
    std::set<int> drawnLines;
    std::map<int, std::string> drawnLabels;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_TRUE(drawnLines.insert(lines[i].points[0].x).second) << "one line per column";
      drawnLabels[labels[i].points[0].x + 6] = labels[i].text;
    }
    EXPECT_EQ(drawnLines, screenLines) << hours;
    EXPECT_EQ(drawnLabels, screenLabels) << hours;
  }
}

TEST(ChartPlot, AnAbsurdDurationDrawsFewLines) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  int n = SetTrack(track, {{0, 0}, {1e9, 3}});
  RecordingTarget target = Paint(track, 800, 600, n);
  std::vector<DrawCall> labels = HourLabels(target, 600);
  ASSERT_EQ(labels.size(), 5u);  // every 200,000,000 hours: 11 characters need 77 pixels
  EXPECT_EQ(labels.front().text, "200000000");
  EXPECT_EQ(labels.back().text, "1000000000");
  // Without a plot width, at most one line a column.
  target = Paint(track, 100, 600, n);
  EXPECT_LE(HourLines(target).size(), 21u);
}

// Each polyline after the first starts at the last vertex of the one before, so that the
// pieces set the pixels one polyline through every vertex would.
TEST(ChartPlot, LongTracksAreDrawnInPolylinesOf3000) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  for (int n : {3000, 3001, 5999, 6000, kMaxTrackPoints}) {
    std::vector<Sample> samples;
    for (int i = 0; i < n; ++i) samples.push_back({i * 0.001, (i % 10) * 1.0});
    SetTrack(track, samples);
    RecordingTarget target = Paint(track, 800, 600, n);
    std::vector<DrawCall> curves = target.Of(DrawCall::kPolyline);
    const std::size_t pieces = n <= 3000 ? 1 : 1 + (n - 3000 + 2998) / 2999;
    ASSERT_EQ(curves.size(), pieces) << n;
    std::vector<CanvasPoint> vertices = curves[0].points;
    for (std::size_t k = 0; k < curves.size(); ++k) {
      EXPECT_LE(curves[k].points.size(), 3000u) << n;
      EXPECT_GE(curves[k].points.size(), 2u) << n;
      if (k == 0) continue;
      EXPECT_EQ(curves[k].points.front(), curves[k - 1].points.back()) << n << " piece " << k;
      vertices.insert(vertices.end(), curves[k].points.begin() + 1, curves[k].points.end());
    }
    ASSERT_EQ(vertices.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(vertices[n / 2].x, 40 + static_cast<int>(680.0 * (n / 2 * 0.001) / ((n - 1) * 0.001)))
        << n;
    EXPECT_EQ(vertices.back().x, 720) << "the last vertex reaches the right edge";
  }
}

TEST(ChartPlot, TinyClientAreasStillDraw) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  int n = SetTrack(track, {{0, 0}, {5, 3}});
  RecordingTarget target = Paint(track, 100, 50, n);
  std::vector<DrawCall> lines = FrameLines(target);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].points[1], (CanvasPoint{40, 10}));
  EXPECT_EQ(lines[1].points[1], (CanvasPoint{20, 10}));
  // PW = -20: five hours over -20 pixels.
  std::vector<DrawCall> hours = HourLines(target);
  ASSERT_EQ(hours.size(), 5u);
  EXPECT_EQ(hours[0].points[0].x, 36);
  EXPECT_EQ(hours[4].points[0].x, 20);
}

}  // namespace

namespace {

struct TextBox {
  int left, top, right, bottom;
  std::string text;
};

// The cells of every text the client area draws.
std::vector<TextBox> TextBoxes(const Track& track, int width, int height, int n) {
  RecordingTarget target;
  PaintClientArea(target, width, height, track, FirstEntries(n));
  std::vector<TextBox> boxes;
  for (const DrawCall& call : target.Of(DrawCall::kText)) {
    const int x = call.points[0].x;
    const int y = call.points[0].y;
    boxes.push_back(
        {x, y, x + CellTextWidth(call.text.data(), call.text.size()), y + kCellHeight, call.text});
  }
  return boxes;
}

// Empty when every text stands inside the area and apart from the others; otherwise the first
// one that does not.
std::string TextThatDoesNotFit(const Track& track, int width, int height, int n) {
  const std::vector<TextBox> boxes = TextBoxes(track, width, height, n);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const TextBox& a = boxes[i];
    if (a.left < 0 || a.top < 0 || a.right > width || a.bottom > height) return a.text + " outside";
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const TextBox& b = boxes[j];
      if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) {
        return a.text + " on " + b.text;
      }
    }
  }
  return "";
}

// The smallest client area is exactly the one where every text still fits: one pixel less in
// either direction and some text runs into another or out of the area.
TEST(ClientArea, TheSmallestAreaIsWhereEveryTextStillFits) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  // A walk of 2.5 hours with fields as wide as they get: hour labels, five and four characters.
  const int n = SetTrack(track, {{0, 0}, {1.25, 3.5}, {2.5, 4.5}});
  for (double& hours : track.bandTotals) hours = 12.3456;
  track.table[n - 1].distanceKm = 10;
  const ClientMinimum smallest = SmallestClientArea();
  EXPECT_EQ(smallest.width, 365);
  EXPECT_EQ(smallest.height, 416);
  EXPECT_EQ(TextThatDoesNotFit(track, smallest.width, smallest.height, n), "");
  EXPECT_EQ(TextThatDoesNotFit(track, smallest.width + 200, smallest.height + 100, n), "");
  EXPECT_NE(TextThatDoesNotFit(track, smallest.width - 1, smallest.height, n), "");
  EXPECT_NE(TextThatDoesNotFit(track, smallest.width, smallest.height - 1, n), "");
  // The sizes the report measured: rows lost at 400 x 300, headings run together at 320 x 240.
  EXPECT_NE(TextThatDoesNotFit(track, 400, 300, n), "");
  EXPECT_NE(TextThatDoesNotFit(track, 320, 240, n), "");
}

}  // namespace

// A pause is drawn as a pause: a watch's 10-minute pause, written as a new track of its lap,
// is a level line at 0 km/h from where the walker stopped to where the walk goes on; a logger
// that writes a fix every five minutes has a level line for every stretch.
TEST(ChartPlot, LongStretchesAndRestartsAreDrawnLevel) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  SetTrackTraceStream(track, nullptr);
  auto point = [](int second, double latitude) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "<Trackpoint><Time>2009-07-06T09:%02d:%02dZ</Time><Position><LatitudeDegrees>"
                  "%.6f</LatitudeDegrees><LongitudeDegrees>116</LongitudeDegrees></Position>"
                  "</Trackpoint>\n",
                  second / 60, second % 60, latitude);
    return std::string(text);
  };
  std::string tcx = "<TrainingCenterDatabase><Activities><Activity><Lap StartTime=\"x\"><Track>\n";
  for (int s = 0; s <= 600; s += 60) tcx += point(s, 40 + s * 1e-5);
  tcx += "</Track><Track>\n";
  for (int s = 1200; s <= 1800; s += 60) tcx += point(s, 40.006 + (s - 1200) * 1e-5);
  tcx += "</Track></Lap></Activity></Activities></TrainingCenterDatabase>\n";
  const TrackLoad load = RunTrackPipeline(track, TrackBytes(tcx.data(), tcx.size()));
  ASSERT_EQ(load.count, 22);
  RecordingTarget target;
  PaintChart(target, 800, 600, track, WalkOfTrack(track, 0));
  const std::vector<CanvasPoint> curve = target.Of(DrawCall::kPolyline).at(0).points;
  ASSERT_EQ(curve.size(), 23u) << "one vertex more, for the pause";
  // 30 minutes on 680 pixels: the pause from 10 to 20 minutes, at 0 km/h (the frame's bottom).
  EXPECT_EQ(curve[11], (CanvasPoint{40 + 680 * 10 / 30, 560}));
  EXPECT_EQ(curve[12], (CanvasPoint{40 + 680 * 20 / 30, 560}));
  EXPECT_LT(curve[10].y, 560) << "walking before it";
  EXPECT_LT(curve[13].y, 560) << "and after it";

  // A fix every five minutes at 4 km/h: every stretch level, two vertices a fix after the first.
  std::string plt = PltFile({});
  for (int i = 0; i <= 6; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "%.8f,116,0,0,%.12f\r\n", 40 + i * 0.003, 40000 + i / 288.0);
    plt += line;
  }
  ASSERT_EQ(RunTrackPipeline(track, TrackBytes(plt.data(), plt.size())).count, 7);
  RecordingTarget seldom;
  PaintChart(seldom, 800, 600, track, WalkOfTrack(track, 0));
  const std::vector<CanvasPoint> steps = seldom.Of(DrawCall::kPolyline).at(0).points;
  ASSERT_EQ(steps.size(), 13u);
  for (std::size_t i = 1; i + 1 < steps.size(); i += 2) {
    EXPECT_EQ(steps[i].y, steps[i + 1].y) << i << ": level";
    EXPECT_EQ(steps[i].x, steps[i - 1].x) << i << ": from the stretch's start";
  }
}

// The last hour's label stands whole, clear of the time caption drawn after it on its row: a
// walk of 2013 hours has its last line at 2000, near the frame's right.
TEST(ChartPlot, TheLastHourLabelStandsWholeInsideTheWindow) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  for (int width : {800, 365}) {
    const int n = SetTrack(track, {{0, 0}, {2013, 1}});
    RecordingTarget target = Paint(track, width, 600, n);
    const std::vector<DrawCall> labels = HourLabels(target, 600);
    ASSERT_FALSE(labels.empty());
    const DrawCall& last = labels.back();
    EXPECT_EQ(last.text, "2000") << width;
    EXPECT_LE(last.points[0].x + CellTextWidth(last.text.data(), last.text.size()), width - 72)
        << width;
    EXPECT_GT(last.points[0].x + 30, width - 72) << width << ": moved no further than it must";
  }
}
