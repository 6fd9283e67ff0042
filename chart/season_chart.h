// The season chart: one bar per period, its height the period's hours, stacked by speed band
// from the slowest at the bottom to the fastest on top, with a legend of the panel's band labels,
// the period under its bar and an hours axis with whole-hour lines where they fit.
#pragma once

#include <vector>

#include "platform/canvas.h"
#include "track/season.h"

// Each band's colour in the bars and the legend.
CanvasColour SeasonBandColour(int band);

// Paints the chart of the periods (in order) on a client area of width x height.
void PaintSeason(Canvas& canvas, int width, int height, const std::vector<SeasonPeriod>& periods);
