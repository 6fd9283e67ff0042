// Everything the window shows: the chart, with the statistics panel over its right margin.
#pragma once

#include "platform/canvas.h"

// PaintChart, then PaintStatistics, for a client area of width x height from TrackTable
// entries 0 .. n-1 and SpeedBandTotals.
void PaintClientArea(Canvas& canvas, int width, int height, int n);
