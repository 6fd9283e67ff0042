// Draws into a cairo image: lines pixel by pixel as GDI's one-pixel pen sets them, texts with
// cairo. The window's back buffer and the PNG export both draw here.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "platform/draw_target.h"

// An image's pixels, for lines set one by one.
struct RasterPixels {
  std::uint32_t* data;
  std::int64_t stride;  // in pixels
  std::int64_t width;
  std::int64_t height;
};

class RasterTarget final : public DrawTarget {
 public:
  RasterTarget(int width, int height);
  ~RasterTarget() override;
  RasterTarget(const RasterTarget&) = delete;
  RasterTarget& operator=(const RasterTarget&) = delete;

  cairo_surface_t* surface() const { return surface_; }
  // False when the image could not be allocated: drawing into it then does nothing.
  bool valid() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  int width() const { return width_; }
  int height() const { return height_; }

  void FillRectangle(int left, int top, int right, int bottom, CanvasColour colour) override;
  void Line(int x0, int y0, int x1, int y1) override;
  void Polyline(const CanvasPoint* points, int count) override;
  void Text(int x, int y, const char* gbk, int length, CanvasColour colour) override;

 private:
  // Flushes cairo's drawing and gives the image's pixels for drawing by hand; false when there
  // is no image.
  bool BeginPixels(RasterPixels* pixels);

  int width_;
  int height_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};
