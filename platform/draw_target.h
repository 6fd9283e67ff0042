// What a device context draws on: the window's back buffer, a picture file, or a recording.
#pragma once

#include "platform/win32.h"

class DrawTarget {
 public:
  virtual ~DrawTarget() = default;
  // Fills the whole target with the white background brush.
  virtual void Erase() = 0;
  // A line with the black one-pixel pen from (x0, y0) to (x1, y1), its last pixel left out.
  virtual void Line(int x0, int y0, int x1, int y1) = 0;
  // Lines through the points in order; only the last point's pixel is left out.
  virtual void Polyline(const POINT* points, int count) = 0;
  // GBK text, top-left corner at (x, y), in color on an opaque white background.
  virtual void Text(int x, int y, const char* gbk, int length, COLORREF color) = 0;
};

// A device context with the defaults of a fresh one (position (0, 0), black text) whose
// MoveToEx, LineTo, Polyline, SetTextColor and TextOutA draw on target, or nullptr when none
// can be made; DeleteDrawTargetDC releases it, not the target. On Windows it is a memory device context that the chart's
// drawing calls recognise.
HDC CreateDrawTargetDC(DrawTarget* target);
void DeleteDrawTargetDC(HDC dc);
#if !defined(_WIN32)
// Back to the defaults, as a new paint starts: the Linux window paints through one context.
void ResetDrawTargetDC(HDC dc);
#endif
DrawTarget* DrawTargetOf(HDC dc);
