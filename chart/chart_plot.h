// The speed-over-time chart: frame, curve, speed and hour grids, axis captions.
#pragma once

#include "platform/canvas.h"
#include "track/track_table.h"
#include "track/walks.h"

struct Track;

inline constexpr int kMaxCurvePoints = 3000;

// A stretch this long or longer is drawn level: a pause, or a logger that writes seldom. Five
// minutes, less a hundredth of a second: times a file rounds (gpsbabel to 8.64 ms) or that day
// counts carry with a last bit off still make a logger's five minutes five.
inline constexpr double kLevelStretchHours = 5.0 / 60 - 0.01 / 3600;

// Whether the stretch between two consecutive fixes of a walk is drawn level at its speed over
// its whole time: one of kLevelStretchHours or more, or one that ends at a restart.
bool IsLevelStretch(const TrackPoint& from, const TrackPoint& to);

// Draws the chart of the walk for a client area of width x height: its hours run from its own
// first fix. A level stretch has a vertex at its start, at its speed, just before the vertex at
// its end; every other fix is one vertex.
void PaintChart(Canvas& canvas, int width, int height, const Track& track, TrackWalk walk);

// Where the chart's captions stand: the speed caption's right end (it starts at the top left
// corner), and the time caption's top, above the client area's bottom edge (it ends at the
// right edge).
int SpeedCaptionRight();
int TimeCaptionRise();
