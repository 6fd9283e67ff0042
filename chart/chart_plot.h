// The speed-over-time chart: frame, curve, speed and hour grids, axis captions.
#pragma once

#include "platform/canvas.h"

struct Track;

inline constexpr int kMaxCurvePoints = 3000;

// Draws the chart for a client area of width x height from the track's entries 0 .. n-1.
void PaintChart(Canvas& canvas, int width, int height, const Track& track, int n);

// Where the chart's captions stand: the speed caption's right end (it starts at the top left
// corner), and the time caption's top, above the client area's bottom edge (it ends at the
// right edge).
int SpeedCaptionRight();
int TimeCaptionRise();
