#include "chart/client_area.h"

#include "chart/chart_plot.h"
#include "chart/statistics_panel.h"

void PaintClientArea(HDC dc, int width, int height, int n) {
  PaintChart(dc, width, height, n);
  PaintStatistics(dc, width, n);
}
