// raster_lines W H < LINES: draws every input line, "x0 y0 x1 y1" for a line or more points for
// a polyline, alone on a fresh white W x H raster, and prints the black pixels of each as
// "x,y x,y ..." in rows from the top, one output line per input line. win_tool's "lines"
// command prints what Windows GDI draws for the same input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "line_cases.h"
#include "platform/linux/raster/raster_target.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: raster_lines W H < LINES\n", stderr);
    return 2;
  }
  const int width = std::atoi(argv[1]);
  const int height = std::atoi(argv[2]);
  std::vector<CanvasPoint> points;
  while (ReadLinePoints(&points)) {
    RasterTarget target(width, height);
    target.FillRectangle(0, 0, width, height, kCanvasWhite);
    if (points.size() == 2) {
      target.Line(points[0].x, points[0].y, points[1].x, points[1].y);
    } else {
      target.Polyline(points.data(), static_cast<int>(points.size()));
    }
    const RasterPixels pixels = target.pixels();
    PrintBlackPixels(reinterpret_cast<const unsigned char*>(pixels.data), width, height,
                     static_cast<std::size_t>(pixels.stride) * 4);
  }
  return 0;
}
