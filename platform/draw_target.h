// A canvas of our own: the window's back buffer on Linux, a picture file, or the tests'
// recording. It keeps the pen and the text colour and draws with a few primitives.
#pragma once

#include "platform/canvas.h"

class DrawTarget : public Canvas {
 public:
  void MoveTo(int x, int y) final { pen_ = {x, y}; }
  void LineTo(int x, int y) final {
    Line(pen_.x, pen_.y, x, y);
    pen_ = {x, y};
  }
  void SetTextColour(CanvasColour colour) final { textColour_ = colour; }
  void GbkText(int x, int y, const char* gbk, int length) final {
    if (gbk != nullptr && length >= 0) Text(x, y, gbk, length, textColour_);
  }

  // The pen and the text colour as a new paint finds them.
  void ResetState() {
    pen_ = {0, 0};
    textColour_ = kDefaultTextColour;
  }

  // A line with the black one-pixel pen from (x0, y0) to (x1, y1), its last pixel left out.
  virtual void Line(int x0, int y0, int x1, int y1) = 0;
  // GBK text, top-left corner at (x, y), in colour on an opaque white background the size of
  // its cells.
  virtual void Text(int x, int y, const char* gbk, int length, CanvasColour colour) = 0;

 private:
  static constexpr CanvasColour kDefaultTextColour = 0;
  CanvasPoint pen_{0, 0};
  CanvasColour textColour_ = kDefaultTextColour;
};
