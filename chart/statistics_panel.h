// The blue panel: hours and share of every speed band, and the average speed.
#pragma once

#include "chart/value_text.h"
#include "platform/canvas.h"
#include "track/walks.h"

struct Track;

inline constexpr CanvasColour kPanelTextColour = 0xFF0000;  // blue: red sits in the lowest byte
inline constexpr int kHoursFieldWidth = 5;
inline constexpr int kShareFieldWidth = 4;

// Draws the panel along the right edge of a client area width pixels wide, from the track's band
// totals, which must be the walk's (AccumulateSpeedBands), and the walk's hours and km.
void PaintStatistics(Canvas& canvas, int width, const Track& track, TrackWalk walk);

// The band's label on the panel ("v>=6:" for band 0 to "v<0.5:" for band 6), GBK.
const char* PanelBandLabel(int band);

// The panel's extent: how far left of the right edge its heading starts, and the bottom of its
// last row, the average speed's.
int PanelHeadingOffset();
int PanelBottom();
