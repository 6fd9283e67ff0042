#include "chart/season_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// "时间(小时)" (time in hours) over the hours axis, and "季节" (season) under the periods, GBK.
constexpr char kHoursCaption[] = "\xCA\xB1\xBC\xE4(\xD0\xA1\xCA\xB1)";
constexpr char kSeasonCaption[] = "\xBC\xBE\xBD\xDA";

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

// The y of hours above the plot's bottom, at the scale that puts top hours at the plot's top.
int HoursY(double hours, double top, int plotTop, int plotBottom) {
  const double height = static_cast<double>(plotBottom - plotTop);
  return plotBottom - static_cast<int>(std::llround(hours / top * height));
}

}  // namespace

CanvasColour SeasonBandColour(int band) {
  return kBandColours[band];
}

void PaintSeason(Canvas& canvas, int width, int height, const std::vector<SeasonPeriod>& periods) {
  canvas.FillRectangle(0, 0, width, height, kCanvasWhite);
  const int right = std::max(kLeft + 1, width - kLegendWidth);
  const int bottom = std::max(kTop + 1, height - kBottomMargin);

  double top = 0;  // the hours at the plot's top: the longest period's
  for (const SeasonPeriod& period : periods) top = std::max(top, period.hours);
  if (!(top > 0)) top = 1;

  // Whole-hour lines, every 1, 2, 5, 10, 20, 50, ... hours: the closest that stand apart.
  const double pixelsPerHour = (bottom - kTop) / top;
  double step = 1;
  for (int i = 0; step * pixelsPerHour < kHourLineSpacing && step < 1e15; ++i) {
    step *= i % 3 == 1 ? 2.5 : 2;
  }
  char label[24];
  for (double hours = 0; hours <= top; hours += step) {
    const int y = HoursY(hours, top, kTop, bottom);
    canvas.MoveTo(kLeft, y);
    canvas.LineTo(right, y);
    const int length = static_cast<int>(FormatInteger(static_cast<std::int64_t>(hours), label));
    canvas.GbkText(kLeft - kLabelGap - CellTextWidth(label, length), y - kCellHeight / 2, label,
                   length);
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
  // Every k-th period is labelled, k the fewest slots a label and a space take.
  const std::size_t every =
      slot > 0 ? std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(labelWidth / slot)))
               : 1;
  for (std::size_t i = 0; i < count; ++i) {
    const SeasonPeriod& period = periods[i];
    const int left = kLeft + static_cast<int>(i * slot) + gap;
    const int barRight = std::max(left + 1, kLeft + static_cast<int>((i + 1) * slot) - gap);
    double below = 0;
    for (int band = kSpeedBandCount - 1; band >= 0; --band) {
      const double above = below + period.bandHours[band];
      canvas.FillRectangle(left, HoursY(above, top, kTop, bottom), barRight,
                           HoursY(below, top, kTop, bottom), kBandColours[band]);
      below = above;
    }
    if (i % every == 0) {
      const int textWidth = CellTextWidth(period.name.data(), period.name.size());
      const int x =
          std::clamp((left + barRight - textWidth) / 2, 0, std::max(0, width - textWidth));
      canvas.GbkText(x, bottom + kLabelGap, period.name.data(),
                     static_cast<int>(period.name.size()));
    }
  }
  canvas.MoveTo(kLeft, bottom);
  canvas.LineTo(right, bottom);

  // The legend, fastest on top as in the bars.
  const int legendX = right + 8;
  for (int band = 0; band < kSpeedBandCount; ++band) {
    const int y = kTop + band * kLegendRow;
    canvas.FillRectangle(legendX, y + 3, legendX + kLegendBox, y + 3 + kLegendBox,
                         kBandColours[band]);
    Text(canvas, legendX + kLegendBox + 4, y, PanelBandLabel(band));
  }
  Text(canvas, 0, 0, kHoursCaption);
  Text(canvas, right - CellTextWidth(kSeasonCaption, sizeof kSeasonCaption - 1),
       bottom + kLabelGap + kCellHeight + 2, kSeasonCaption);
}
