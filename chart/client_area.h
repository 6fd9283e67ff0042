// Everything the window shows: the chart, with the statistics panel over its right margin.
#pragma once

#include "platform/canvas.h"
#include "track/walks.h"

struct Track;

// The client area white, then PaintChart and PaintStatistics, for a client area of width x
// height, of the walk and the track's band totals (which must be the walk's).
void PaintClientArea(Canvas& canvas, int width, int height, const Track& track, TrackWalk walk);

// The smallest client area in which every text stands inside and apart from the others: the
// panel's heading right of the speed caption, the time caption below the panel.
struct ClientMinimum {
  int width;
  int height;
};
ClientMinimum SmallestClientArea();
