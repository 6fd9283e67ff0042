/*
 * Draws black lines and coloured text into a cairo image held in memory. Lines are written
 * straight into the pixel buffer while text goes through cairo, so the direct writes stand between
 * a flush and a mark-dirty call on the shared surface. Line and Polyline pass their segments to
 * Rasterize, which cuts far-reaching ones with ClipSegment before it steps through the pixels.
 */
#include "platform/linux/raster_target.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/linux/text_font.h"

namespace {

constexpr std::uint32_t kBlack = 0x000000;

// Cuts the segment to the rectangle [left, right] x [top, bottom] (Liang-Barsky). Returns
// false when nothing of it lies inside; endClipped tells whether the far end moved.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double left, double top,
                 double right, double bottom, bool& endClipped) {
  // The part kept runs from t0 to t1 as fractions of the segment. With x from -10 to 30 and edges
  // at 0 and 20, the left edge gives 10/40 = 0.25 and the right 30/40 = 0.75, so x ends up from 0
  // to 20.
  double t0 = 0;
  double t1 = 1;
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this edge: there is no crossing to divide for, and a negative q puts the whole
    // segment outside.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    double t = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  endClipped = t1 < 1;
  double startX = x0 + t0 * dx;
  double startY = y0 + t0 * dy;
  x1 = x0 + t1 * dx;
  y1 = y0 + t1 * dy;
  x0 = startX;
  y0 = startY;
  return true;
}

}  // namespace

RasterTarget::RasterTarget(int width, int height)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_)),
      cr_(cairo_create(surface_)) {
  UseChartFont(cr_);
  Erase();
}

RasterTarget::~RasterTarget() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

void RasterTarget::Erase() {
  cairo_save(cr_);
  cairo_set_source_rgb(cr_, 1, 1, 1);
  cairo_paint(cr_);
  cairo_restore(cr_);
}

void RasterTarget::Line(int x0, int y0, int x1, int y1) {
  Rasterize(x0, y0, x1, y1, false);
}

// Each segment leaves out its last pixel, which the next one draws as its first; the end of the
// whole polyline stays undrawn.
void RasterTarget::Polyline(const POINT* points, int count) {
  for (int i = 1; i < count; ++i) {
    Rasterize(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, false);
  }
}

// Bresenham's line, pixel centres on integer coordinates. Lines reaching far outside the
// image are first cut to a margin around it, so that no line costs more than the image's size.
void RasterTarget::Rasterize(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                             bool lastPixel) {
  const std::int64_t margin = 2;
  // An image 800 wide and 600 high gives 4 * 800 + 16 = 3216; lines within that are stepped
  // through uncut.
  const std::int64_t limit = std::int64_t{4} * std::max(width_, height_) + 16;
  bool far = std::llabs(x0) > limit || std::llabs(y0) > limit || std::llabs(x1) > limit ||
             std::llabs(y1) > limit;
  if (far) {
    double fx0 = static_cast<double>(x0);
    double fy0 = static_cast<double>(y0);
    double fx1 = static_cast<double>(x1);
    double fy1 = static_cast<double>(y1);
    bool endClipped = false;
    if (!ClipSegment(fx0, fy0, fx1, fy1, -margin, -margin, width_ + margin, height_ + margin,
                     endClipped)) {
      return;
    }
    x0 = std::llround(fx0);
    y0 = std::llround(fy0);
    x1 = std::llround(fx1);
    y1 = std::llround(fy1);
    // A cut end is not the line's own end, so its pixel is not left out.
    lastPixel = lastPixel || endClipped;
  }

  cairo_surface_flush(surface_);
  unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  const std::int64_t dx = std::llabs(x1 - x0);
  const std::int64_t dy = -std::llabs(y1 - y0);
  const std::int64_t stepX = x0 < x1 ? 1 : -1;
  const std::int64_t stepY = y0 < y1 ? 1 : -1;
  // dy is zero or negative, so error weighs both axes at once. From (0,0) to (3,1) it starts at 3
  // - 1 = 2 and the pixels are (0,0), (1,0) and (2,1), with (3,1) added only for lastPixel.
  std::int64_t error = dx + dy;
  std::int64_t x = x0;
  std::int64_t y = y0;
  for (;;) {
    bool atEnd = x == x1 && y == y1;
    if (atEnd && !lastPixel) break;
    // Uncut lines may still leave the image, so the bounds are checked for each pixel before the
    // write.
    if (x >= 0 && x < width_ && y >= 0 && y < height_) {
      reinterpret_cast<std::uint32_t*>(data + y * stride)[x] = kBlack;
    }
    if (atEnd) break;
    std::int64_t doubled = 2 * error;
    if (doubled >= dy) {
      error += dy;
      x += stepX;
    }
    if (doubled <= dx) {
      error += dx;
      y += stepY;
    }
  }
  cairo_surface_mark_dirty(surface_);
}

void RasterTarget::Text(int x, int y, const char* gbk, int length, COLORREF color) {
  if (length <= 0) return;
  std::string utf8 = GbkToUtf8(gbk, static_cast<std::size_t>(length));
  TextExtent extent = MeasureText(utf8);
  // Opaque background: the text's cell, as wide as its advance and a line high.
  cairo_set_source_rgb(cr_, 1, 1, 1);
  cairo_rectangle(cr_, x, y, std::ceil(extent.advance), std::ceil(extent.height));
  cairo_fill(cr_);
  // Red is in the low byte of color: 0x0000FF is pure red.
  cairo_set_source_rgb(cr_, (color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                       ((color >> 16) & 0xFF) / 255.0);
  cairo_move_to(cr_, x, y + std::round(extent.ascent));
  cairo_show_text(cr_, utf8.c_str());
  // cairo_show_text leaves a current point behind; this drops it.
  cairo_new_path(cr_);
}
