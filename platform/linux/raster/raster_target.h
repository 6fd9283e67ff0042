// Draws into an image of our own, 32 bits a pixel (0x00RRGGBB, the top byte unused, as cairo's
// RGB24): lines pixel by pixel as GDI's one-pixel pen sets them, rectangles as FillRect fills
// them, texts glyph by glyph in their cells. The window's back buffer and the PNG export both
// draw here.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/draw_target.h"

// An image's pixels, rows of stride pixels from the top.
struct RasterPixels {
  std::uint32_t* data;
  std::int64_t stride;  // in pixels
  std::int64_t width;
  std::int64_t height;
};

class RasterTarget final : public DrawTarget {
 public:
  // An image of zeros (black), as a new cairo image starts.
  RasterTarget(int width, int height);
  RasterTarget(const RasterTarget&) = delete;
  RasterTarget& operator=(const RasterTarget&) = delete;

  // False when the image could not be allocated: drawing into it then does nothing.
  bool valid() const { return pixels_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The image's pixels; data is nullptr when it is not valid.
  RasterPixels pixels() const { return {pixels_.get(), width_, width_, height_}; }

  void FillRectangle(int left, int top, int right, int bottom, CanvasColour colour) override;
  void Line(int x0, int y0, int x1, int y1) override;
  void Polyline(const CanvasPoint* points, int count) override;
  void Text(int x, int y, const char* gbk, int length, CanvasColour colour) override;

 private:
  struct Free {
    void operator()(std::uint32_t* p) const { std::free(p); }
  };

  int width_;
  int height_;
  std::unique_ptr<std::uint32_t[], Free> pixels_;
};

// A colour as the image holds it: 0xFFRRGGBB, as cairo fills an RGB24 image.
inline std::uint32_t RasterColour(CanvasColour colour) {
  return 0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

// Fills the pixels of [left, right) x [top, bottom) that lie inside the image with pixel.
void FillPixels(const RasterPixels& image, std::int64_t left, std::int64_t top, std::int64_t right,
                std::int64_t bottom, std::uint32_t pixel);
