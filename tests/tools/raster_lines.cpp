// raster_lines W H < LINES: draws every input line, "x0 y0 x1 y1" for a line or more points for
// a polyline, alone on a fresh white W x H raster, and prints the black pixels of each as
// "x,y x,y ..." in rows from the top, one output line per input line. win_tool's "lines"
// command prints what Windows GDI draws for the same input.
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/raster_target.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: raster_lines W H < LINES\n", stderr);
    return 2;
  }
  const int width = std::atoi(argv[1]);
  const int height = std::atoi(argv[2]);
  std::string line;
  char buffer[65536];
  while (std::fgets(buffer, sizeof buffer, stdin) != nullptr) {
    std::istringstream in(buffer);
    std::vector<POINT> points;
    long long x = 0;
    long long y = 0;
    while (in >> x >> y) points.push_back({static_cast<LONG>(x), static_cast<LONG>(y)});
    RasterTarget target(width, height);
    if (points.size() == 2) {
      target.Line(points[0].x, points[0].y, points[1].x, points[1].y);
    } else {
      target.Polyline(points.data(), static_cast<int>(points.size()));
    }
    cairo_surface_flush(target.surface());
    const unsigned char* data = cairo_image_surface_get_data(target.surface());
    const int stride = cairo_image_surface_get_stride(target.surface());
    for (int py = 0; py < height; ++py) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + py * stride);
      for (int px = 0; px < width; ++px) {
        if ((row[px] & 0xFFFFFF) == 0) std::printf("%d,%d ", px, py);
      }
    }
    std::printf("\n");
  }
  return 0;
}
