/*
 * Layers the picture in painting order: the white fill comes first, because it covers the whole
 * area and would wipe out anything drawn before it.
 */
#include "chart/client_area.h"

#include "chart/chart_plot.h"
#include "chart/statistics_panel.h"

void PaintClientArea(Canvas& canvas, int width, int height, const Track& track, int n) {
  canvas.FillRectangle(0, 0, width, height, kCanvasWhite);
  PaintChart(canvas, width, height, track, n);
  PaintStatistics(canvas, width, track, n);
}

ClientMinimum SmallestClientArea() {
  return {SpeedCaptionRight() + PanelHeadingOffset(), PanelBottom() + TimeCaptionRise()};
}
