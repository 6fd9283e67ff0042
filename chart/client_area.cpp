/*
 * Paints the background first, then the chart, then the statistics over it, and adds up the
 * smallest client area from measurements those two report.
 */
#include "chart/client_area.h"

#include "chart/chart_plot.h"
#include "chart/statistics_panel.h"

void PaintClientArea(Canvas& canvas, int width, int height, const Track& track, TrackWalk walk) {
  canvas.FillRectangle(0, 0, width, height, kCanvasWhite);
  PaintChart(canvas, width, height, track, walk);
  PaintStatistics(canvas, width, track, walk);
}

ClientMinimum SmallestClientArea() {
  return {SpeedCaptionRight() + PanelHeadingOffset(), PanelBottom() + TimeCaptionRise()};
}
