#include "chart/chart_plot.h"

#include <cstdint>

#include "chart/pixels.h"
#include "platform/text_cells.h"
#include "track/decimal_text.h"
#include "track/speed_bands.h"
#include "track/track.h"

namespace {

// The frame, inside the client area's margins.
constexpr int kLeft = 40;
constexpr int kTop = 20;
constexpr int kRightMargin = 80;
constexpr int kBottomMargin = 40;
// The speed axis, from 0 at the frame's bottom to kTopSpeedKmh at its top, with a line at
// every whole km/h in between, labelled left of the frame a little above it.
constexpr int kTopSpeedKmh = 10;
constexpr int kSpeedLabelX = 20;
constexpr int kSpeedLabelRise = 5;
// An hour's label: below the frame, a little left of its line.
constexpr int kHourLabelLeft = 6;
constexpr int kHourLabelRise = 38;  // from the client area's bottom
// The time caption ends near the client area's right edge, on the frame's bottom line.
constexpr int kTimeCaptionLeft = 72;  // from the client area's right edge

// "速度(公里/小时)" (speed in km/h) and "时间(小时)" (time in hours), GBK.
constexpr char kSpeedCaption[] = "\xCB\xD9\xB6\xC8(\xB9\xAB\xC0\xEF/\xD0\xA1\xCA\xB1)";
constexpr char kTimeCaption[] = "\xCA\xB1\xBC\xE4(\xD0\xA1\xCA\xB1)";

// The width of a character of a label: a single-byte text cell.
constexpr int kLabelCharacterWidth = 7;

// A line at hour's place, labelled with the hour, all its digits. The last hour's label, where
// it would run under the time caption (drawn after it, on its row, on a background of its own),
// ends where the caption starts instead, as far as the plot leaves room for it.
void DrawHourLine(Canvas& canvas, int x, int width, int height, std::int64_t hour, bool last) {
  canvas.MoveTo(x, kTop);
  canvas.LineTo(x, height - kBottomMargin);
  char label[24];
  const std::size_t length = FormatInteger(hour, label);
  std::int64_t left = std::int64_t{x} - kHourLabelLeft;
  const std::int64_t widest = std::int64_t{width} - kTimeCaptionLeft - CellTextWidth(label, length);
  if (last && left > widest && widest >= kLeft - kHourLabelLeft) left = widest;
  canvas.GbkText(WrapPixel(left), WrapPixel(std::int64_t{height} - kHourLabelRise), label,
                 static_cast<int>(length));
}

// The x of hour h on the curve's time scale, computed as a curve vertex's x is.
int HourX(double plotWidth, std::int64_t hour, double totalHours) {
  return WrapPixel(
      std::int64_t{PixelFromDouble(plotWidth * static_cast<double>(hour) / totalHours)} + kLeft);
}

// The hours between two lines, so that their labels never run into each other: the smallest of
// 1, 2, 5, 10, 20, 50, 100, ... whose lines stand at least a label's width apart, a character
// for each digit of the walk's whole hours and one more, the search ending at the first step
// of all those hours or more. 1 where the plot has no width.
std::int64_t HourStep(double plotWidth, std::int64_t hours, double totalHours) {
  if (!(plotWidth > 0)) return 1;
  int digits = 1;
  for (std::int64_t rest = hours; rest >= 10; rest /= 10) ++digits;
  const double room = static_cast<double>(kLabelCharacterWidth * (digits + 1));
  std::int64_t step = 1;
  constexpr std::int64_t kMostStep = INT64_MAX / 5;
  for (int next = 0; step < hours && step < kMostStep &&
                     plotWidth * static_cast<double>(step) / totalHours < room;
       next = (next + 1) % 3) {
    step = next == 1 ? step / 2 * 5 : step * 2;  // 1, 2, 5, 10, 20, 50, ...
  }
  return step;
}

// A vertical line for each whole hour, where that hour lies on the curve's time scale, or for
// every step-th hour (HourStep) where labels would run into each other. Hours one by one that
// fall on the same column (a plot without width) share one line, labelled with the last of
// them: a later label would cover the earlier ones there, and lines end above the labels' row,
// so this is the picture of drawing them all. Each run of hours on one column is found by
// doubling the step and then halving it (x never increases with the hour when the plot has no
// width), so an absurd duration costs a few steps per column, not one per hour.
void DrawHourGrid(Canvas& canvas, double plotWidth, int width, int height, double totalHours) {
  const std::int64_t hours = PixelFromDouble(totalHours);
  const std::int64_t every = hours > 0 ? HourStep(plotWidth, hours, totalHours) : 1;
  if (every > 1) {
    for (std::int64_t h = every; h <= hours; h += every) {
      const bool last = hours - h < every;  // the next would pass the last hour, or the range
      DrawHourLine(canvas, HourX(plotWidth, h, totalHours), width, height, h, last);
      if (last) break;
    }
    return;
  }
  for (std::int64_t h = 1; h <= hours;) {
    const int x = HourX(plotWidth, h, totalHours);
    std::int64_t last = h;
    std::int64_t step = 1;
    while (step <= hours - last && HourX(plotWidth, last + step, totalHours) == x) {
      last += step;
      step *= 2;
    }
    while (step > 1) {
      step /= 2;
      if (step <= hours - last && HourX(plotWidth, last + step, totalHours) == x) last += step;
    }
    DrawHourLine(canvas, x, width, height, last, last == hours);
    h = last + 1;
  }
}

}  // namespace

bool IsLevelStretch(const TrackPoint& from, const TrackPoint& to) {
  return to.elapsedHours - from.elapsedHours >= kLevelStretchHours ||
         to.segmentCode == kRestartCode;
}

void PaintChart(Canvas& canvas, int width, int height, const Track& track, TrackWalk walk) {
  const int right = WrapPixel(std::int64_t{width} - kRightMargin);
  const int bottom = WrapPixel(std::int64_t{height} - kBottomMargin);
  const std::int64_t plotWidth = std::int64_t{width} - (kLeft + kRightMargin);
  const std::int64_t plotHeight = std::int64_t{height} - (kTop + kBottomMargin);

  canvas.MoveTo(kLeft, kTop);
  canvas.LineTo(kLeft, bottom);
  canvas.LineTo(right, bottom);
  canvas.LineTo(right, kTop);
  canvas.LineTo(kLeft, kTop);

  // The curve, in polylines of at most kMaxCurvePoints vertices, each one starting at the
  // last vertex of the one before. A long stretch, and one that ends at a restart, is drawn
  // level at its speed from its start: a pause is not a slowing down.
  const double totalHours = TrackTotalHours(track, walk);
  const TrackPoint* table = track.table + walk.first;
  CanvasPoint curve[kMaxCurvePoints];
  int count = 0;
  const auto add = [&](double elapsedHours, double speedKmh) {
    if (count == kMaxCurvePoints) {
      canvas.Polyline(curve, count);
      curve[0] = curve[count - 1];
      count = 1;
    }
    curve[count].x = WrapPixel(
        std::int64_t{PixelFromDouble(static_cast<double>(plotWidth) * elapsedHours / totalHours)} +
        kLeft);
    curve[count].y = WrapPixel(
        std::int64_t{PixelFromDouble(static_cast<double>(plotHeight) *
                                     (1 - speedKmh / static_cast<double>(kTopSpeedKmh)))} +
        kTop);
    ++count;
  };
  for (int i = 0; i < walk.count; ++i) {
    const TrackPoint& point = table[i];
    if (i > 0 && IsLevelStretch(table[i - 1], point)) {
      add(table[i - 1].elapsedHours, point.speedKmh);
    }
    add(point.elapsedHours, point.speedKmh);
  }
  if (count > 0) canvas.Polyline(curve, count);

  for (int s = 1; s < kTopSpeedKmh; ++s) {
    int y = WrapPixel(std::int64_t{bottom} - plotHeight * s / kTopSpeedKmh);
    canvas.MoveTo(kLeft, y);
    canvas.LineTo(right, y);
    char digit = static_cast<char>('0' + s);
    canvas.GbkText(kSpeedLabelX, WrapPixel(std::int64_t{y} - kSpeedLabelRise), &digit, 1);
  }

  DrawHourGrid(canvas, static_cast<double>(plotWidth), width, height, totalHours);

  canvas.GbkText(0, 0, kSpeedCaption, sizeof kSpeedCaption - 1);
  canvas.GbkText(WrapPixel(std::int64_t{width} - kTimeCaptionLeft), bottom, kTimeCaption,
                 sizeof kTimeCaption - 1);
}

int SpeedCaptionRight() {
  return CellTextWidth(kSpeedCaption, sizeof kSpeedCaption - 1);
}

int TimeCaptionRise() {
  return kBottomMargin;
}
