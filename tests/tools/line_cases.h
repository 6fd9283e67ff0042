// The input and output shared by the tools that draw lines for comparison (win_tool's "lines"
// on Windows GDI, raster_lines on our raster): each input line holds the points of one line or
// polyline, "x0 y0 x1 y1 ...", and each output line the black pixels it drew.
#pragma once

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <vector>

// The points of the next input line, as the drawing's point type (GDI's POINT, our
// CanvasPoint); false at the end of the input.
template <typename Point>
bool ReadLinePoints(std::vector<Point>* points) {
  char buffer[65536];
  if (std::fgets(buffer, sizeof buffer, stdin) == nullptr) return false;
  std::istringstream in(buffer);
  points->clear();
  long long x = 0;
  long long y = 0;
  while (in >> x >> y) {
    points->push_back({static_cast<decltype(Point::x)>(x), static_cast<decltype(Point::y)>(y)});
  }
  return true;
}

// Prints the black pixels of a 32-bit image, rows from the top, as "x,y " each, then ends the
// output line.
inline void PrintBlackPixels(const unsigned char* data, int width, int height, std::size_t stride) {
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < width; ++x) {
      if ((row[x] & 0xFFFFFF) == 0) std::printf("%d,%d ", x, y);
    }
  }
  std::printf("\n");
}
