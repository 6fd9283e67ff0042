// The season picture's texts: every bar's kilometres, none touching another text.
#include "chart/season_chart.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/text_cells.h"
#include "recording_target.h"
#include "track/season.h"

namespace {

struct Box {
  int left, top, right, bottom;
  std::string text;
};

bool Touch(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Weeks of walks, the longest of them the farthest, as a walker's season grows.
std::vector<SeasonPeriod> Weeks(int count) {
  const double km[] = {14, 3.2, 12.1, 8.8, 24.6, 11.5, 29.8, 6.4, 40.8, 17.3, 9.9, 2.1, 21.7};
  std::vector<SeasonPeriod> weeks;
  const std::int64_t monday = 19788;  // 2024-03-04
  for (int i = 0; i < count; ++i) {
    SeasonPeriod week{};
    week.firstDay = monday + 7 * i;
    week.name = PeriodName(CalendarDateOf(week.firstDay), PeriodKind::kWeek);
    week.walks = 2;
    week.km = km[i % 13];
    week.hours = week.km / 4;
    week.bandHours[2] = week.hours;
    weeks.push_back(week);
  }
  return weeks;
}

constexpr int kPlotLeft = 48;  // the hours axis

}  // namespace

TEST(SeasonChart, EveryBarCarriesItsKilometresAndNoTextTouchesAnother) {
  struct Case {
    int width, height, weeks;
    bool all;  // every week's kilometres are shown: the slots are wide enough
  };
  for (const Case& c : {Case{800, 600, 13, true}, Case{365, 416, 13, true},
                        Case{800, 600, 52, true}, Case{365, 416, 52, false}}) {
    const int width = c.width;
    const int height = c.height;
    RecordingTarget target;
    const std::vector<SeasonPeriod> weeks = Weeks(c.weeks);
    PaintSeason(target, width, height, weeks, PeriodKind::kWeek);
    // The bars' pieces: the fills inside the plot, but the white of the whole picture.
    std::vector<Box> bars;
    for (const DrawCall& fill : target.Of(DrawCall::kFill)) {
      if (fill.points[0].x < kPlotLeft || fill.points[1].x > width - 96) continue;
      bars.push_back({fill.points[0].x, fill.points[0].y, fill.points[1].x, fill.points[1].y, ""});
    }
    std::vector<Box> boxes;
    for (const DrawCall& text : target.Of(DrawCall::kText)) {
      const int x = text.points[0].x;
      const int y = text.points[0].y;
      boxes.push_back({x, y, x + CellTextWidth(text.text.data(), text.text.size()), y + kCellHeight,
                       text.text});
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const Box& box = boxes[i];
      const bool kilometres = box.left >= kPlotLeft && box.left < width - 96 &&
                              box.top < height - 40 &&
                              box.text.find_first_not_of("0123456789.") == std::string::npos;
      // Over its bar, not on it, and right of the axis: never read with a tick's label.
      if (kilometres && box.text.size() > 1) {
        for (const Box& bar : bars) {
          EXPECT_FALSE(Touch(box, bar)) << width << ": '" << box.text << "' on a bar";
        }
      }
      if (kilometres) EXPECT_GT(box.left, kPlotLeft) << width << ": '" << box.text << "'";
      EXPECT_GE(boxes[i].left, 0) << width << ": " << boxes[i].text;
      EXPECT_LE(boxes[i].right, width) << width << ": " << boxes[i].text;
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        EXPECT_FALSE(Touch(boxes[i], boxes[j]))
            << width << ": '" << boxes[i].text << "' at " << boxes[i].left << "," << boxes[i].top
            << " and '" << boxes[j].text << "' at " << boxes[j].left << "," << boxes[j].top;
      }
    }
    // Each week's kilometres, to one decimal or whole, read down the rows where upright.
    std::string all;
    for (const Box& box : boxes) all += box.text + "|";
    for (const SeasonPeriod& week : weeks) {
      if (!c.all) break;
      char decimal[16];
      char whole[16];
      std::snprintf(decimal, sizeof decimal, "%.1f|", week.km);
      std::snprintf(whole, sizeof whole, "%.0f|", week.km);
      std::string upright;
      for (const char* c = whole; *c != '|'; ++c) upright += std::string(1, *c) + "|";
      const bool found = all.find(decimal) != std::string::npos ||
                         all.find(std::string("|") + whole) != std::string::npos ||
                         all.find(upright) != std::string::npos;
      EXPECT_TRUE(found) << width << ": the kilometres of " << week.name << " (" << week.km << ")";
    }
  }
}
