// The chart of every real track, as the SVG writes its drawing calls, against the drawing worked
// out here from the track table: the frame, the curve, the speed and hour grids, the captions,
// and a panel whose every field shows its value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "chart/client_area.h"
#include "platform/svg_target.h"
#include "platform/text_cells.h"
#include "recording_target.h"
#include "test_support.h"
#include "track/speed_bands.h"
#include "track/track.h"
#include "track/track_pipeline.h"

namespace {

// One SVG element: 'l' a line, 'p' a polyline, 't' a text (its corner in points).
struct Element {
  char kind;
  std::vector<CanvasPoint> points;
  std::string text;  // as the SVG writes it: UTF-8, escaped
  std::string fill;
  int textLength = 0;
  bool field = false;  // a panel field: its text is checked against value and width
  double value = 0;
  int width = 0;
};

std::vector<Element> ParseSvg(const std::string& svg) {
  std::vector<Element> elements;
  int boxWidth = 0;  // of the white box before a text: the width of its cells
  std::size_t at = 0;
  while (at < svg.size()) {
    std::size_t end = svg.find('\n', at);
    std::string line = svg.substr(at, end - at);
    at = end == std::string::npos ? svg.size() : end + 1;
    Element e{};
    int x0, y0, x1, y1, dy;
    char fill[8];
    int used = 0;
    int boxX, boxY, boxHeight;
    if (std::sscanf(line.c_str(), "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"", &boxX,
                    &boxY, &boxWidth, &boxHeight) == 4) {
      continue;
    }
    if (std::sscanf(line.c_str(), "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"", &x0, &y0, &x1,
                    &y1) == 4) {
      e.kind = 'l';
      e.points = {{x0, y0}, {x1, y1}};
    } else if (line.rfind("<polyline points=\"", 0) == 0) {
      e.kind = 'p';
      const char* p = line.c_str() + 18;
      while (std::sscanf(p, "%d,%d%n", &x0, &y0, &used) == 2) {
        e.points.push_back({x0, y0});
        p += used;
        if (*p == ' ') ++p;
      }
    } else if (std::sscanf(
                   line.c_str(),
                   "<text y=\"%d\" dy=\"%d\" fill=\"#%6[0-9a-f]\" xml:space=\"preserve\">%n", &y0,
                   &dy, fill, &used) == 3 &&
               used > 0) {
      // Each character in a tspan of its own, at its cell: the cells only grow, inside the
      // cells' box.
      std::vector<int> xs;
      std::size_t p = static_cast<std::size_t>(used);
      int spanUsed = 0;
      while (std::sscanf(line.c_str() + p, "<tspan x=\"%d\"%n", &x0, &spanUsed) == 1 &&
             spanUsed > 0) {
        std::size_t start = line.find('>', p + static_cast<std::size_t>(spanUsed));
        if (start == std::string::npos) break;
        ++start;
        std::size_t end = line.find("</tspan>", start);
        if (end == std::string::npos) break;
        xs.push_back(x0);
        e.text += line.substr(start, end - start);
        p = end + 8;
        spanUsed = 0;
      }
      for (std::size_t k = 1; k < xs.size(); ++k) {
        if (xs[k] <= xs[k - 1] || xs[k] >= xs[0] + boxWidth) xs.clear();
      }
      if (xs.empty() || line.compare(p, std::string::npos, "</text>") != 0) continue;
      e.kind = 't';
      e.points = {{xs[0], y0}};
      e.textLength = boxWidth;
      e.fill = fill;
    } else {
      continue;
    }
    elements.push_back(e);
  }
  return elements;
}

// A conversion to a pixel: truncated toward zero, the low 32 bits of 64; 0 for infinities,
// not-a-number and values beyond 64 bits.
int Pixel(double value) {
  if (!(std::fabs(value) < 9223372036854775808.0)) return 0;
  return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int64_t>(value)));
}

std::string Escaped(const std::string& gbk) {
  std::string escaped;
  for (char c : GbkToUtf8(gbk.data(), gbk.size())) {
    escaped += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
  }
  return escaped;
}

Element Lines(char kind, std::vector<CanvasPoint> points) {
  Element e{};
  e.kind = kind;
  e.points = std::move(points);
  return e;
}

Element Text(int x, int y, const std::string& gbk, const char* fill) {
  Element e = Lines('t', {{x, y}});
  e.text = Escaped(gbk);
  e.fill = fill;
  e.textLength = CellTextWidth(gbk.data(), gbk.size());
  return e;
}

Element Field(int x, int y, double value, int width) {
  Element e = Lines('t', {{x, y}});
  e.fill = "0000ff";
  e.field = true;
  e.value = value;
  e.width = width;
  return e;
}

// Whether a field of width characters shows value: the name of what is no number, cut; '#'s
// where not even the whole number fits; otherwise a number that lies within one unit of its
// last digit of the value (cut or rounded, never another number).
bool ShowsValue(const std::string& text, double value, int width, std::string* why) {
  if (static_cast<int>(text.size()) > width) return *why = "longer than the field", false;
  if (std::isnan(value)) return text == std::string("-1.#IND").substr(0, width);
  if (std::isinf(value))
    return text == std::string(value < 0 ? "-1.#INF" : "1.#INF").substr(0, width);
  if (text == std::string(static_cast<std::size_t>(width), '#')) {
    char whole[400];
    std::snprintf(whole, sizeof whole, "%.0f", value);
    return static_cast<int>(std::string(whole).size()) > width || (*why = "needless #", false);
  }
  char* end = nullptr;
  double shown = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || text.find_first_of("eE") != std::string::npos) {
    return *why = "not a plain number", false;
  }
  std::size_t point = text.find('.');
  int decimals = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
  double unit = std::pow(10.0, -decimals);
  return std::fabs(shown - value) <= unit * (1 + 1e-9) || (*why = "another number", false);
}

// The calls the chart and the panel make for a client area of width x height, worked out from
// the table.
std::vector<Element> Expected(const Track& track, int width, int height, int n) {
  const char* black = "000000";
  std::vector<Element> calls;
  const int right = width - 80;
  const int bottom = height - 40;
  const CanvasPoint frame[5] = {{40, 20}, {40, bottom}, {right, bottom}, {right, 20}, {40, 20}};
  for (int i = 0; i < 4; ++i) calls.push_back(Lines('l', {frame[i], frame[i + 1]}));

  const double plotWidth = width - 120;
  const double plotHeight = height - 60;
  const double total = n > 0 ? track.table[n - 1].elapsedHours : 0;
  std::vector<CanvasPoint> vertices;
  for (int i = 0; i < n; ++i) {
    const TrackPoint& point = track.table[i];
    // Five minutes or more, or a restart: level from the stretch's start.
    if (i > 0 && (point.elapsedHours - track.table[i - 1].elapsedHours >= 5.0 / 60 - 0.01 / 3600 ||
                  point.segmentCode == 1)) {
      vertices.push_back({Pixel(plotWidth * track.table[i - 1].elapsedHours / total) + 40,
                          Pixel(plotHeight * (1 - point.speedKmh / 10)) + 20});
    }
    vertices.push_back({Pixel(plotWidth * point.elapsedHours / total) + 40,
                        Pixel(plotHeight * (1 - point.speedKmh / 10)) + 20});
  }
  // Polylines of at most 3000 vertices, each from the last vertex of the one before.
  for (std::size_t start = 0; start < vertices.size();) {
    std::size_t end = std::min(vertices.size(), start + 3000);
    calls.push_back(
        Lines('p', std::vector<CanvasPoint>(vertices.begin() + static_cast<long>(start),
                                            vertices.begin() + static_cast<long>(end))));
    start = end == vertices.size() ? end : end - 1;
  }
  for (int s = 1; s <= 9; ++s) {
    int y = bottom - (height - 60) * s / 10;
    calls.push_back(Lines('l', {{40, y}, {right, y}}));
    calls.push_back(Text(20, y - 5, std::string(1, static_cast<char>('0' + s)), black));
  }
  // Every whole hour where the curve is at that hour; on a column several hours share, the
  // last one's label.
  std::vector<int> columns;
  std::map<int, long> lastHour;
  for (long h = 1; h <= Pixel(total); ++h) {
    int x = Pixel(plotWidth * static_cast<double>(h) / total) + 40;
    if (lastHour.count(x) == 0) columns.push_back(x);
    lastHour[x] = h;
  }
  for (int x : columns) {
    calls.push_back(Lines('l', {{x, 20}, {x, bottom}}));
    std::string label = std::to_string(lastHour[x]);
    calls.push_back(Text(x - 6, height - 38, label.substr(0, lastHour[x] < 10 ? 1 : 2), black));
  }
  calls.push_back(Text(0, 0, "\xCB\xD9\xB6\xC8(\xB9\xAB\xC0\xEF/\xD0\xA1\xCA\xB1)", black));
  calls.push_back(Text(width - 72, bottom, "\xCA\xB1\xBC\xE4(\xD0\xA1\xCA\xB1)", black));

  const char* blue = "0000ff";
  calls.push_back(Text(width - 260, 0,
                       "\xCB\xD9\xB6\xC8v[km/h]\xD4\xDA\xC4\xB3\xC7\xF8\xBC\xE4\xB5\xC4\xC0\xDB"
                       "\xBB\xFD\xCA\xB1\xBC\xE4[\xD0\xA1\xCA\xB1]",
                       blue));
  const char* labels[] = {
      "v>=6:", "5<=v<6:", "4<=v<5:", "3<=v<4:", "2<=v<3:", "0.5<=v<2:", "v<0.5:"};
  const double km = n > 0 ? track.table[n - 1].distanceKm : 0;
  for (int k = 0; k < 7; ++k) {
    int y = 20 + 45 * k;
    calls.push_back(Text(width - 77, y, labels[k], blue));
    calls.push_back(Field(width - 79, y + 20, track.bandTotals[k], 5));
    calls.push_back(Field(width - 39, y + 20, track.bandTotals[k] / total * 100, 4));
    calls.push_back(Text(width - 10, y + 20, "%", blue));
  }
  calls.push_back(Text(width - 77, 340, "\xC6\xBD\xBE\xF9\xCB\xD9\xB6\xC8:", blue));
  calls.push_back(Field(width - 79, 360, km / total, 5));
  calls.push_back(Text(width - 39, 360, "Km/h", blue));
  return calls;
}

class RealTrackCharts : public ScratchDirTest {};

TEST_F(RealTrackCharts, TheSvgHoldsTheDrawingWorkedOutFromTheTable) {
  std::vector<std::string> paths = RealTrackPaths();
  if (paths.empty())
    GTEST_SKIP() << "no real tracks in " TRACKCHART_REAL_TRACKS ", nothing to draw";
  for (const std::string& path : paths) {
    TraceCapture trace(track);
    const int n = RunTrackPipeline(track, TrackFile(path.c_str())).count;
    for (const CanvasPoint size : {CanvasPoint{800, 600}, CanvasPoint{1023, 517}}) {
      std::FILE* file = std::tmpfile();
      ASSERT_NE(file, nullptr);
      {
        std::unique_ptr<Canvas> svg = CreateSvgCanvas(file, size.x, size.y);
        PaintClientArea(*svg, size.x, size.y, track, FirstEntries(n));
      }
      std::string svg = ReadAndClose(file);

      const std::string where =
          path + " at " + std::to_string(size.x) + "x" + std::to_string(size.y);
      std::vector<Element> drawn = ParseSvg(svg);
      std::vector<Element> expected = Expected(track, size.x, size.y, n);
      ASSERT_EQ(drawn.size(), expected.size()) << where;
      for (std::size_t i = 0; i < drawn.size(); ++i) {
        const Element& d = drawn[i];
        const Element& e = expected[i];
        ASSERT_EQ(d.kind, e.kind) << where << " call " << i;
        ASSERT_EQ(d.points, e.points) << where << " call " << i;
        if (d.kind != 't') continue;
        ASSERT_EQ(d.fill, e.fill) << where << " call " << i << " " << d.text;
        if (e.field) {
          std::string why;
          EXPECT_TRUE(ShowsValue(d.text, e.value, e.width, &why))
              << where << ": the field \"" << d.text << "\" for " << e.value << ": " << why;
          EXPECT_EQ(d.textLength, 7 * static_cast<int>(d.text.size())) << where;
        } else {
          ASSERT_EQ(d.text, e.text) << where << " call " << i;
          ASSERT_EQ(d.textLength, e.textLength) << where << " " << d.text;
        }
      }
    }
  }
}

// The field check itself, on the values the panel showed wrongly before.
TEST(FieldCheck, AFieldShowsItsValueOrNothingOfIt) {
  struct Case {
    const char* text;
    double value;
    int width;
    bool shows;
  };
  const Case cases[] = {
      {"0.018", 0.018056, 5, true}, {"1.805", 0.018056, 5, false},  // "1.8056e-002" cut
      {"1.234", 1.2346, 5, true},   {"10000", 99999.7, 5, false},    {"#####", 99999.7, 5, true},
      {"#####", 999.7, 5, false},   {"-1.#", std::nan(""), 4, true}, {"12.3", 12.346, 4, true},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(ShowsValue(c.text, c.value, c.width, &why), c.shows) << c.text << " for " << c.value;
  }
}

}  // namespace
