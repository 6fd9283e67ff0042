#include "platform/linux/raster/raster_target.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>

#include "platform/linux/raster/text_font.h"

namespace {

constexpr std::uint32_t kBlack = 0x000000;

// An unsigned number of 128 bits, for the products of far lines, on every width of machine.
struct Wide {
  std::uint64_t high;
  std::uint64_t low;
};

Wide Multiply(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t aLow = a & 0xFFFFFFFF, aHigh = a >> 32;
  const std::uint64_t bLow = b & 0xFFFFFFFF, bHigh = b >> 32;
  const std::uint64_t low = aLow * bLow, middle1 = aHigh * bLow, middle2 = aLow * bHigh;
  const std::uint64_t cross = (low >> 32) + (middle1 & 0xFFFFFFFF) + (middle2 & 0xFFFFFFFF);
  return {aHigh * bHigh + (middle1 >> 32) + (middle2 >> 32) + (cross >> 32),
          (low & 0xFFFFFFFF) | (cross << 32)};
}

Wide Add(Wide a, std::uint64_t b) {
  const std::uint64_t low = a.low + b;
  return {a.high + (low < b ? 1 : 0), low};
}

Wide Subtract(Wide a, std::uint64_t b) {  // for a >= b
  return {a.high - (a.low < b ? 1 : 0), a.low - b};
}

bool Below(Wide a, std::uint64_t b) {
  return a.high == 0 && a.low < b;
}

// a / divisor and a % divisor, for divisor below 2^62 and a quotient below 2^64.
void DivideWide(Wide a, std::uint64_t divisor, std::uint64_t* quotient, std::uint64_t* rest) {
  std::uint64_t q = 0;
  std::uint64_t r = 0;
  for (int bit = 127; bit >= 0; --bit) {
    std::uint64_t next = bit >= 64 ? (a.high >> (bit - 64)) & 1 : (a.low >> bit) & 1;
    r = (r << 1) | next;
    q <<= 1;
    if (r >= divisor) {
      r -= divisor;
      q |= 1;
    }
  }
  *quotient = q;
  *rest = r;
}

// ceil((m * a - s) / (2 * s)) and what is left of the numerator, in (-2 * s, 0], for
// |m| <= 2 * s, 0 <= a and s > 0: where a line that starts outside the image crosses into it.
void CrossingAt(std::int64_t m, std::int64_t a, std::int64_t s, std::int64_t* quotient,
                std::int64_t* left) {
  if (a == 0) {
    // The line's own start: no step across, whatever the slope.
    *quotient = 0;
    *left = -s;
    return;
  }
  const std::uint64_t denominator = 2 * static_cast<std::uint64_t>(s);
  const Wide product =
      Multiply(static_cast<std::uint64_t>(m < 0 ? -m : m), static_cast<std::uint64_t>(a));
  std::uint64_t q = 0;
  std::uint64_t r = 0;
  if (m >= 0 && Below(product, static_cast<std::uint64_t>(s))) {
    // The numerator lies in (-s, 0]: no whole step across yet.
    *quotient = 0;
    *left = static_cast<std::int64_t>(product.low) - s;
  } else if (m >= 0) {
    DivideWide(Subtract(product, static_cast<std::uint64_t>(s)), denominator, &q, &r);
    *quotient = static_cast<std::int64_t>(q) + (r > 0 ? 1 : 0);
    *left = r > 0 ? static_cast<std::int64_t>(r) - static_cast<std::int64_t>(denominator) : 0;
  } else {
    DivideWide(Add(product, static_cast<std::uint64_t>(s)), denominator, &q, &r);
    *quotient = -static_cast<std::int64_t>(q);
    *left = -static_cast<std::int64_t>(r);
  }
}

}  // namespace

RasterTarget::RasterTarget(int width, int height)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      // calloc: a large image comes zeroed from the system, with nothing to clear.
      pixels_(static_cast<std::uint32_t*>(
          std::calloc(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_),
                      sizeof(std::uint32_t)))) {}

void FillPixels(const RasterPixels& image, std::int64_t left, std::int64_t top, std::int64_t right,
                std::int64_t bottom, std::uint32_t pixel) {
  left = std::max<std::int64_t>(left, 0);
  top = std::max<std::int64_t>(top, 0);
  right = std::min(right, image.width);
  bottom = std::min(bottom, image.height);
  if (image.data == nullptr || right <= left || bottom <= top) return;
  for (std::int64_t y = top; y < bottom; ++y) {
    std::uint32_t* row = image.data + y * image.stride;
    std::fill(row + left, row + right, pixel);
  }
}

void RasterTarget::FillRectangle(int left, int top, int right, int bottom, CanvasColour colour) {
  FillPixels(pixels(), left, top, right, bottom, RasterColour(colour));
}

namespace {

// The pixels GDI's one-pixel pen sets: one per step along the longer axis, the last one left
// out, and across it the pixel nearest to the line, the one with the smaller coordinate where
// two are equally near. Only the steps inside the image are visited, so a line reaching far
// outside costs no more than the image's size and sets inside it the pixels the whole line
// would.
void DrawLine(const RasterPixels& image, int x0, int y0, int x1, int y1) {
  const std::int64_t dx = std::int64_t{x1} - x0;
  const std::int64_t dy = std::int64_t{y1} - y0;
  const bool alongX = std::llabs(dx) >= std::llabs(dy);
  const std::int64_t major0 = alongX ? x0 : y0;
  const std::int64_t minor0 = alongX ? y0 : x0;
  const std::int64_t minor1 = alongX ? y1 : x1;
  const std::int64_t majorDelta = alongX ? dx : dy;
  const std::int64_t minorDelta = alongX ? dy : dx;
  const std::int64_t majorSize = alongX ? image.width : image.height;
  const std::int64_t minorSize = alongX ? image.height : image.width;
  const std::int64_t steps = std::llabs(majorDelta);
  const std::int64_t direction = majorDelta > 0 ? 1 : -1;
  // Steps i in [first, last] put the major coordinate major0 + direction * i inside.
  std::int64_t first = direction > 0 ? -major0 : major0 - (majorSize - 1);
  std::int64_t last = direction > 0 ? majorSize - 1 - major0 : major0;
  first = std::max<std::int64_t>(first, 0);
  last = std::min(last, steps - 1);
  if (first > last) return;

  // Across: minor0 + ceil((2 * minorDelta * i - steps) / (2 * steps)), kept as a quotient and
  // a remainder in (-2 * steps, 0] that each step moves by 2 * minorDelta.
  const std::int64_t denominator = 2 * steps;
  const std::int64_t change = 2 * minorDelta;
  std::int64_t across = 0;
  std::int64_t remainder = 0;
  CrossingAt(change, first, steps, &across, &remainder);
  std::int64_t minor = minor0 + across;
  const std::int64_t majorStride = alongX ? 1 : image.stride;
  const std::int64_t minorStride = alongX ? image.stride : 1;
  if (minor0 >= 0 && minor0 < minorSize && minor1 >= 0 && minor1 < minorSize) {
    // The line's minor coordinates, from minor0 to minor1, all lie inside: every step of
    // [first, last] sets its pixel, found by moving from the one before.
    std::uint32_t* pixel =
        image.data + (alongX ? minor * image.stride + major0 + direction * first
                             : (major0 + direction * first) * image.stride + minor);
    const std::int64_t majorStep = direction * majorStride;
    if (change == 0) {
      // Straight along the major axis (a curve's steep stretch within one column): no step
      // across ever comes.
      for (std::int64_t i = first; i <= last; ++i, pixel += majorStep) *pixel = kBlack;
      return;
    }
    for (std::int64_t i = first; i <= last; ++i) {
      *pixel = kBlack;
      pixel += majorStep;
      remainder += change;
      if (remainder > 0) {
        remainder -= denominator;
        pixel += minorStride;
      } else if (remainder <= -denominator) {
        remainder += denominator;
        pixel -= minorStride;
      }
    }
    return;
  }
  for (std::int64_t i = first; i <= last; ++i) {
    if (minor >= 0 && minor < minorSize) {
      std::int64_t major = major0 + direction * i;
      std::int64_t x = alongX ? major : minor;
      std::int64_t y = alongX ? minor : major;
      image.data[y * image.stride + x] = kBlack;
    }
    remainder += change;
    if (remainder > 0) {
      remainder -= denominator;
      ++minor;
    } else if (remainder <= -denominator) {
      remainder += denominator;
      --minor;
    }
  }
}

}  // namespace

void RasterTarget::Line(int x0, int y0, int x1, int y1) {
  if (valid()) DrawLine(pixels(), x0, y0, x1, y1);
}

void RasterTarget::Polyline(const CanvasPoint* points, int count) {
  if (!valid()) return;
  const RasterPixels image = pixels();
  int i = 1;
  while (i < count) {
    if (points[i].x != points[i - 1].x) {
      DrawLine(image, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
      ++i;
      continue;
    }
    // Segments straight up or down one column, as most of a long walk's are: each sets the
    // pixels from its start towards its end, the end left out, and as each starts where the one
    // before ended, together they set one unbroken stretch of the column, set here at once.
    const std::int64_t x = points[i - 1].x;
    std::int64_t low = INT64_MAX;
    std::int64_t high = INT64_MIN;
    for (; i < count && points[i].x == x; ++i) {
      const std::int64_t from = points[i - 1].y;
      const std::int64_t to = points[i].y;
      if (to > from) {
        low = std::min(low, from);
        high = std::max(high, to - 1);
      } else if (to < from) {
        low = std::min(low, to + 1);
        high = std::max(high, from);
      }
    }
    low = std::max<std::int64_t>(low, 0);
    high = std::min(high, image.height - 1);
    if (low > high || x < 0 || x >= image.width) continue;
    for (std::uint32_t* pixel = image.data + low * image.stride + x;
         pixel <= image.data + high * image.stride + x; pixel += image.stride) {
      *pixel = kBlack;
    }
  }
}

void RasterTarget::Text(int x, int y, const char* gbk, int length, CanvasColour colour) {
  if (length <= 0 || !valid()) return;
  const std::size_t bytes = static_cast<std::size_t>(length);
  // Opaque background: exactly the text's cells.
  const RasterPixels image = pixels();
  FillPixels(image, x, y, std::int64_t{x} + CellTextWidth(gbk, bytes),
             std::int64_t{y} + kCellHeight, RasterColour(kCanvasWhite));
  DrawCellText(image, x, y, gbk, bytes, RasterColour(colour));
}
