// What the chart draws with: the one seam between the painting code and each system's drawing.
// A canvas starts as a fresh device context does: the pen at (0, 0), black text on an opaque
// white background, the pen black and one pixel wide.
#pragma once

#include <cstdint>

// A point of the client area, in pixels.
struct CanvasPoint {
  std::int32_t x;
  std::int32_t y;
};

// A colour as Win32 packs it: red in the lowest byte, then green, then blue.
using CanvasColour = std::uint32_t;

class Canvas {
 public:
  virtual ~Canvas() = default;
  // Moves the pen without drawing.
  virtual void MoveTo(int x, int y) = 0;
  // A line from the pen to (x, y), its last pixel left out; the pen moves there.
  virtual void LineTo(int x, int y) = 0;
  // Lines through the points in order; only the last point's pixel is left out. The pen stays.
  virtual void Polyline(const CanvasPoint* points, int count) = 0;
  // The colour of the texts drawn after it.
  virtual void SetTextColour(CanvasColour colour) = 0;
  // GBK text of length bytes, its top-left corner at (x, y).
  virtual void GbkText(int x, int y, const char* gbk, int length) = 0;
  // Fills the pixels from (left, top) to (right, bottom), those two edges left out, with colour,
  // as Win32's FillRect does; nothing when the rectangle is empty.
  virtual void FillRectangle(int left, int top, int right, int bottom, CanvasColour colour) = 0;
};

inline constexpr CanvasColour kCanvasWhite = 0xFFFFFF;
