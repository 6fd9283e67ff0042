// The speed-over-time chart: frame, curve, speed and hour grids, axis captions.
#pragma once

#include <cstdint>

#include "platform/win32.h"

inline constexpr int kMaxCurvePoints = 3000;

// Keeps the low 32 bits: pixel arithmetic wraps around like the 32-bit integers it models.
int WrapPixel(std::int64_t value);

// Truncates toward zero to 64 bits and keeps the low 32; infinite, not-a-number and values
// beyond the 64-bit range give 0.
int PixelFromDouble(double value);

// Draws the chart for a client area of width x height from TrackTable entries 0 .. n-1.
void PaintChart(HDC dc, int width, int height, int n);
