// Writes every drawing call as SVG elements, in call order, at the call's coordinates: a line
// or a polyline as one, a text as its background box and then the text.
#pragma once

#include <cstdio>

#include "platform/draw_target.h"

class SvgTarget final : public DrawTarget {
 public:
  // Writes the document's head at once; the tail when destroyed.
  SvgTarget(std::FILE* out, int width, int height);
  ~SvgTarget() override;
  SvgTarget(const SvgTarget&) = delete;
  SvgTarget& operator=(const SvgTarget&) = delete;

  void FillRectangle(int left, int top, int right, int bottom, CanvasColour colour) override;
  void Line(int x0, int y0, int x1, int y1) override;
  void Polyline(const CanvasPoint* points, int count) override;
  void Text(int x, int y, const char* gbk, int length, CanvasColour colour) override;

 private:
  std::FILE* out_;
  int width_;
  int height_;
};
