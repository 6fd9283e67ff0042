#include "chart/season_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chart/statistics_panel.h"
#include "platform/text_cells.h"
#include "track/decimal_text.h"

namespace {

// The plot, inside the client area's margins: the hour labels left of it, the legend right of
// it, the period labels and the caption below it.
constexpr int kLeft = 48;
constexpr int kTop = 24;
constexpr int kLegendWidth = 96;
constexpr int kBottomMargin = 40;
constexpr int kLabelGap = 4;
// The legend: a box of its band's colour, then the band's label, a row for each band.
constexpr int kLegendBox = 10;
constexpr int kLegendRow = 20;
// Whole-hour lines at least this far apart, so that their labels do not touch.
constexpr int kHourLineSpacing = kCellHeight + 4;
// Above the longest bar, a row for its kilometres.
constexpr int kKilometresRow = kCellHeight + 2;

// "时间(小时)" (time in hours) over the hours axis, and "季节" (season) under the periods, GBK.
constexpr char kHoursCaption[] = "\xCA\xB1\xBC\xE4(\xD0\xA1\xCA\xB1)";
constexpr char kSeasonCaption[] = "\xBC\xBE\xBD\xDA";
// Over the legend: the unit of the bands' speeds.
constexpr char kLegendUnit[] = "v in km/h";

// From the fastest band (0) to the slowest (6): blues, greens, oranges, grey; red sits in the
// lowest byte.
constexpr CanvasColour kBandColours[kSpeedBandCount] = {
    0xB57121,  // v >= 6: dark blue
    0xD6AE6B,  // 5 <= v < 6: light blue
    0x458B23,  // 4 <= v < 5: green
    0x76C474,  // 3 <= v < 4: light green
    0x6BAEFD,  // 2 <= v < 3: light orange
    0x0D55E6,  // 0.5 <= v < 2: orange
    0xA0A0A0,  // v < 0.5: grey
};

void Text(Canvas& canvas, int x, int y, const char* text) {
  canvas.GbkText(x, y, text, static_cast<int>(std::strlen(text)));
}

// Labels spaced by the calendar. For each kind of period, the ways of picking the periods that
// are labelled, from every one to the fewest, with the fewest periods that lie from one label to
// the next: days (every one, Mondays, the first of each month, of each quarter, of each year),
// ISO weeks (every one, odd ones, the first of each month, of each quarter, week 1), months
// (every one, each quarter's first, each half-year's, January) and years (multiples of 1 to
// 1000).
constexpr int kDaysApart[] = {1, 7, 28, 90, 365};
constexpr int kWeeksApart[] = {1, 2, 4, 12, 52};
constexpr int kMonthsApart[] = {1, 3, 6, 12};
constexpr int kYearsApart[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};

struct Spacings {
  const int* apart;
  int count;
};

Spacings SpacingsOf(PeriodKind kind) {
  switch (kind) {
    case PeriodKind::kDay:
      return {kDaysApart, 5};
    case PeriodKind::kWeek:
      return {kWeeksApart, 5};
    case PeriodKind::kMonth:
      return {kMonthsApart, 4};
    case PeriodKind::kYear:
      break;
  }
  return {kYearsApart, 10};
}

// Whether the period is labelled when they are picked the way level says.
bool Labelled(const SeasonPeriod& period, PeriodKind kind, int level) {
  const CalendarDate first = CalendarDateOf(period.firstDay);
  const bool quarter = (first.month - 1) % 3 == 0;
  switch (kind) {
    case PeriodKind::kDay: {
      const bool monday = ((period.firstDay + 3) % 7 + 7) % 7 == 0;  // 1970-01-05 was one
      const bool picked[] = {true, monday, first.day == 1, first.day == 1 && quarter,
                             first.day == 1 && first.month == 1};
      return picked[level];
    }
    case PeriodKind::kWeek: {
      const int week = std::atoi(period.name.c_str() + 6);  // "2025-W01"
      const bool picked[] = {true, week % 2 == 1, first.day <= 7, first.day <= 7 && quarter,
                             week == 1};
      return picked[level];
    }
    case PeriodKind::kMonth: {
      const bool picked[] = {true, quarter, (first.month - 1) % 6 == 0, first.month == 1};
      return picked[level];
    }
    case PeriodKind::kYear:
      break;
  }
  return first.year % kYearsApart[level] == 0;
}

// A period's kilometres over its bar, its slot's centre at centre: to one decimal where that
// fits in the slot, as a whole number where that does, otherwise as a whole number upright, a
// character a row, one cell wide. Over the bar (the plot keeps a row for it above the longest),
// or, upright and taller than the room above the bar, from the plot's top down into it. Drawn
// only where it starts right of endX, the last one's end, and of the hours axis (plotLeft), and
// ends within the plot (plotRight); returns where this one ends, or endX.
int DrawKilometres(Canvas& canvas, double km, double slot, int centre, int barTop, int endX,
                   int plotLeft, int plotRight) {
  char text[32];
  int length = std::snprintf(text, sizeof text, "%.1f", km);
  if (length <= 0 || CellTextWidth(text, static_cast<std::size_t>(length)) > slot) {
    length = std::snprintf(text, sizeof text, "%.0f", km);
  }
  if (length <= 0 || length >= static_cast<int>(sizeof text)) return endX;
  const int width = CellTextWidth(text, static_cast<std::size_t>(length));
  const bool upright = width > slot;
  const int drawnWidth = upright ? kHalfCellWidth : width;
  const int left = centre - drawnWidth / 2;
  if (left <= std::max(endX, plotLeft) || left + drawnWidth > plotRight) return endX;
  const int height = upright ? length * kCellHeight : kCellHeight;
  const int top = std::max(kTop, barTop - height - 1);
  if (upright) {
    for (int i = 0; i < length; ++i) canvas.GbkText(left, top + i * kCellHeight, text + i, 1);
  } else {
    canvas.GbkText(left, top, text, length);
  }
  return left + drawnWidth;
}

// The y of hours above the plot's bottom, at the scale that puts top hours at the plot's top.
int HoursY(double hours, double top, int plotTop, int plotBottom) {
  const double height = static_cast<double>(plotBottom - plotTop);
  return plotBottom - static_cast<int>(std::llround(hours / top * height));
}

}  // namespace

bool DrawableHours(const SeasonPeriod& period) {
  if (!std::isfinite(period.hours) || period.hours < 0) return false;
  for (double hours : period.bandHours) {
    if (!std::isfinite(hours) || hours < 0) return false;
  }
  return true;
}

CanvasColour SeasonBandColour(int band) {
  return kBandColours[band];
}

void PaintSeason(Canvas& canvas, int width, int height, const std::vector<SeasonPeriod>& periods,
                 PeriodKind kind) {
  canvas.FillRectangle(0, 0, width, height, kCanvasWhite);
  const int right = std::max(kLeft + 1, width - kLegendWidth);
  const int bottom = std::max(kTop + 1, height - kBottomMargin);
  // The hours' scale, from the plot's bottom to below the row of the longest bar's kilometres.
  const int scaleTop = std::min(bottom - 1, kTop + kKilometresRow);

  double top = 0;  // the hours at the plot's top: the longest period's that is a number
  for (const SeasonPeriod& period : periods) {
    if (DrawableHours(period)) top = std::max(top, period.hours);
  }
  if (!(top > 0)) top = 1;

  // Whole-hour lines, every 1, 2, 5, 10, 20, 50, ... hours: the closest that stand apart, so at
  // most one every kHourLineSpacing pixels, whatever the hours.
  const double pixelsPerHour = (bottom - scaleTop) / top;
  double step = 1;
  for (int i = 0; step * pixelsPerHour < kHourLineSpacing; ++i) {
    step *= i % 3 == 1 ? 2.5 : 2;
  }
  char label[32];
  const int lines = (bottom - scaleTop) / kHourLineSpacing + 1;
  for (int k = 0; k <= lines && k * step <= top; ++k) {
    const double hours = k * step;
    const int y = HoursY(hours, top, scaleTop, bottom);
    canvas.MoveTo(kLeft, y);
    canvas.LineTo(right, y);
    // Whole numbers as they are; beyond what 64 bits hold, in scientific notation.
    const int length =
        hours < 1e15 ? static_cast<int>(FormatInteger(static_cast<std::int64_t>(hours), label))
                     : std::snprintf(label, sizeof label, "%.3g", hours);
    canvas.GbkText(kLeft - kLabelGap - CellTextWidth(label, static_cast<std::size_t>(length)),
                   y - kCellHeight / 2, label, length);
  }
  canvas.MoveTo(kLeft, kTop);
  canvas.LineTo(kLeft, bottom + 1);

  // The bars, each in its slot, with a gap to its neighbours where the slot is wide enough.
  const std::size_t count = periods.size();
  const double slot = count > 0 ? static_cast<double>(right - kLeft) / count : 0;
  const int gap = slot >= 5 ? static_cast<int>(slot / 5) : 0;
  int labelWidth = 0;
  for (const SeasonPeriod& period : periods) {
    labelWidth = std::max(labelWidth,
                          CellTextWidth(period.name.data(), period.name.size()) + kHalfCellWidth);
  }
  // The labels are picked as the calendar spaces them, the closest that stand apart.
  const Spacings spacings = SpacingsOf(kind);
  int level = 0;
  while (level + 1 < spacings.count && spacings.apart[level] * slot < labelWidth) ++level;
  int labelsEnd = 0;  // where the last label drawn ends, with a space after it
  int kmEnd = 0;      // where the last kilometres drawn end
  for (std::size_t i = 0; i < count; ++i) {
    const SeasonPeriod& period = periods[i];
    const int left = kLeft + static_cast<int>(i * slot) + gap;
    const int barRight = std::max(left + 1, kLeft + static_cast<int>((i + 1) * slot) - gap);
    if (period.walks > 0 && DrawableHours(period)) {
      double below = 0;
      for (int band = kSpeedBandCount - 1; band >= 0; --band) {
        const double above = below + period.bandHours[band];
        canvas.FillRectangle(left, HoursY(above, top, scaleTop, bottom), barRight,
                             HoursY(below, top, scaleTop, bottom), kBandColours[band]);
        below = above;
      }
      // The kilometres over the bar; where slots are too narrow for all, those that would run
      // into the ones before are left out.
      if (std::isfinite(period.km)) {
        const int barTop = std::min(bottom, HoursY(period.hours, top, scaleTop, bottom));
        kmEnd = DrawKilometres(canvas, period.km, slot, (left + barRight) / 2, barTop, kmEnd, kLeft,
                               right);
      }
    }
    // The first period is labelled too, to tell where the calendar starts; a label that would
    // run into the one before is left out, and none passes left under the hour labels.
    if (i == 0 || Labelled(period, kind, level)) {
      const int textWidth = CellTextWidth(period.name.data(), period.name.size());
      const int x = std::clamp((left + barRight - textWidth) / 2, kLeft - kLabelGap,
                               std::max(kLeft - kLabelGap, width - textWidth));
      if (x >= labelsEnd) {
        canvas.GbkText(x, bottom + kLabelGap, period.name.data(),
                       static_cast<int>(period.name.size()));
        labelsEnd = x + textWidth + kHalfCellWidth;
      }
    }
  }
  canvas.MoveTo(kLeft, bottom);
  canvas.LineTo(right, bottom);

  // The legend, fastest on top as in the bars, under the unit of its speeds.
  const int legendX = right + 8;
  Text(canvas, legendX, kTop, kLegendUnit);
  for (int band = 0; band < kSpeedBandCount; ++band) {
    const int y = kTop + (band + 1) * kLegendRow;
    canvas.FillRectangle(legendX, y + 3, legendX + kLegendBox, y + 3 + kLegendBox,
                         kBandColours[band]);
    Text(canvas, legendX + kLegendBox + 4, y, PanelBandLabel(band));
  }
  Text(canvas, 0, 0, kHoursCaption);
  Text(canvas, right - CellTextWidth(kSeasonCaption, sizeof kSeasonCaption - 1),
       bottom + kLabelGap + kCellHeight + 2, kSeasonCaption);
}
