/*
 * Paints a column of text at the right edge of the client area: a heading, one label and value row
 * per speed band, then the average speed. PaintStatistics first collects the figures, then walks
 * down the column with a running label height, passing fixed texts to Draw and numbers to
 * DrawField. Both count x from the right edge, so a narrow width gives negative positions.
 * PanelBottom repeats the same vertical sums without drawing, so a change to the row layout must
 * be made in both.
 */
#include "chart/statistics_panel.h"

#include <cstdint>

#include "chart/pixels.h"
#include "platform/text_cells.h"
#include "track/speed_bands.h"
#include "track/track.h"

namespace {

struct PanelText {
  const char* bytes;
  int length;
};

// The length leaves out the terminating zero, giving 4 for "Km/h", but the bytes still end with
// it.
#define PANEL_TEXT(literal)     \
  PanelText {                   \
    literal, sizeof literal - 1 \
  }

// "速度v[km/h]在某区间的累积时间[小时]" (accumulated hours of speed v in each interval), GBK.
constexpr PanelText kHeading = PANEL_TEXT(
    "\xCB\xD9\xB6\xC8v[km/h]\xD4\xDA\xC4\xB3\xC7\xF8\xBC\xE4\xB5\xC4\xC0\xDB\xBB\xFD\xCA\xB1\xBC"
    "\xE4[\xD0\xA1\xCA\xB1]");
// "平均速度:" (average speed), GBK.
constexpr PanelText kAverageLabel = PANEL_TEXT("\xC6\xBD\xBE\xF9\xCB\xD9\xB6\xC8:");
// Indexed like the track's band totals, fastest first. A band added without a label here would get
// a null pointer and length 0.
constexpr PanelText kBandLabels[kSpeedBandCount] = {
    PANEL_TEXT("v>=6:"),   PANEL_TEXT("5<=v<6:"),   PANEL_TEXT("4<=v<5:"), PANEL_TEXT("3<=v<4:"),
    PANEL_TEXT("2<=v<3:"), PANEL_TEXT("0.5<=v<2:"), PANEL_TEXT("v<0.5:"),
};
constexpr PanelText kPercent = PANEL_TEXT("%");
constexpr PanelText kSpeedUnit = PANEL_TEXT("Km/h");

#undef PANEL_TEXT

// The chart's texts are black: the panel leaves the colour so for whatever is drawn after it.
constexpr CanvasColour kBlack = 0;
constexpr int kLabelOffset = 77;
constexpr int kHeadingOffset = 260;
constexpr int kHoursOffset = 79;
constexpr int kShareOffset = 39;
constexpr int kPercentOffset = 10;
constexpr int kFirstLabelY = 20;
constexpr int kBandSpacing = 45;
constexpr int kAverageGap = 50;
constexpr int kValueDrop = 20;

void Draw(Canvas& canvas, std::int64_t x, int y, PanelText text) {
  canvas.GbkText(WrapPixel(x), y, text.bytes, text.length);
}

// The value as a field of fieldWidth characters shows it.
void DrawField(Canvas& canvas, std::int64_t x, int y, double value, int fieldWidth) {
  ValueText text = FormatFieldText(value, fieldWidth);
  canvas.GbkText(WrapPixel(x), y, text.bytes, text.length);
}

}  // namespace

void PaintStatistics(Canvas& canvas, int width, const Track& track, TrackWalk shown) {
  WalkTotals walk{};
  for (int band = 0; band < kSpeedBandCount; ++band) {
    // Hours are read as they stand, whatever walk is passed, so the totals must already be
    // accumulated for it.
    walk.bandHours[band] = track.bandTotals[band];
    walk.bandSharePercent[band] = SpeedBandSharePercent(track, band, shown);
  }
  walk.averageKmh = AverageSpeedKmh(track, shown);
  const std::int64_t w = width;
  canvas.SetTextColour(kPanelTextColour);
  Draw(canvas, w - kHeadingOffset, 0, kHeading);
  int labelY = kFirstLabelY;
  for (int band = 0; band < kSpeedBandCount; ++band) {
    Draw(canvas, w - kLabelOffset, labelY, kBandLabels[band]);
    int valueY = labelY + kValueDrop;
    DrawField(canvas, w - kHoursOffset, valueY, walk.bandHours[band], kHoursFieldWidth);
    DrawField(canvas, w - kShareOffset, valueY, walk.bandSharePercent[band], kShareFieldWidth);
    Draw(canvas, w - kPercentOffset, valueY, kPercent);
    labelY += kBandSpacing;
  }
  // The loop has already stepped past the last band, so only the difference is added: 335 becomes
  // 340, 50 below the last label at 290.
  labelY += kAverageGap - kBandSpacing;
  Draw(canvas, w - kLabelOffset, labelY, kAverageLabel);
  DrawField(canvas, w - kHoursOffset, labelY + kValueDrop, walk.averageKmh, kHoursFieldWidth);
  Draw(canvas, w - kShareOffset, labelY + kValueDrop, kSpeedUnit);
  canvas.SetTextColour(kBlack);
}

int PanelHeadingOffset() {
  return kHeadingOffset;
}

int PanelBottom() {
  // With seven bands this is 20 + 270 + 50 + 20 = 360, plus one cell height.
  return kFirstLabelY + (kSpeedBandCount - 1) * kBandSpacing + kAverageGap + kValueDrop +
         kCellHeight;
}

const char* PanelBandLabel(int band) {
  return kBandLabels[band].bytes;
}
