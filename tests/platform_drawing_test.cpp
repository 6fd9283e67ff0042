// Our Linux drawing layer: GDI's pixels for lines, the device context's state, GBK texts.
#include <cairo.h>  // its PNG reader reads back what ours writes
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "chart/client_area.h"
#include "gbk_cases.h"
#include "platform/linux/raster/png_file.h"
#include "platform/linux/raster/raster_target.h"
#include "platform/linux/raster/text_font.h"
#include "platform/svg_target.h"
#include "recording_target.h"
#include "test_support.h"

namespace {

// The pixels a character's glyph inks, relative to its cell's top-left corner, drawn without
// the cells' clip; empty (right <= left) when it inks none.
struct InkBox {
  int left;
  int top;
  int right;  // one past the last inked column
  int bottom;
};
InkBox CharacterInk(const char* gbk, std::size_t length) {
  // The cell in the middle of an image three cells wide and high.
  constexpr int kSide = 3 * kCellHeight;
  constexpr int kCellAt = kCellHeight;
  RasterTarget image(kSide, kSide);
  image.FillRectangle(0, 0, kSide, kSide, kCanvasWhite);
  const RasterPixels pixels = image.pixels();
  DrawCellText(pixels, kCellAt, kCellAt, gbk, length, RasterColour(0), false);
  InkBox ink{kSide, kSide, -kSide, -kSide};
  for (int y = 0; y < kSide; ++y) {
    const std::uint32_t* row = pixels.data + y * pixels.stride;
    for (int x = 0; x < kSide; ++x) {
      if ((row[x] & 0xFFFFFF) == 0xFFFFFF) continue;
      ink.left = std::min(ink.left, x - kCellAt);
      ink.top = std::min(ink.top, y - kCellAt);
      ink.right = std::max(ink.right, x - kCellAt + 1);
      ink.bottom = std::max(ink.bottom, y - kCellAt + 1);
    }
  }
  if (ink.right <= ink.left) ink = InkBox{0, 0, 0, 0};
  return ink;
}

std::uint32_t Pixel(const RasterTarget& target, int x, int y) {
  const RasterPixels pixels = target.pixels();
  return pixels.data[y * pixels.stride + x] & 0xFFFFFF;
}

int BlackPixels(const RasterTarget& target) {
  int count = 0;
  for (int y = 0; y < target.height(); ++y) {
    for (int x = 0; x < target.width(); ++x) count += Pixel(target, x, y) == 0;
  }
  return count;
}

// A filled rectangle covers its left and top edges and leaves out its right and bottom ones, as
// Win32's FillRect does; an empty one and the parts outside the image draw nothing.
TEST(RasterTarget, FillsRectanglesAsFillRectDoes) {
  struct Case {
    int left, top, right, bottom;
    int filled;  // pixels of the 20 x 10 image in the fill's colour
  };
  const Case cases[] = {
      {2, 3, 5, 7, 3 * 4}, {0, 0, 20, 10, 200}, {4, 4, 4, 9, 0},    {6, 6, 2, 8, 0},
      {-5, -5, 1, 1, 1},   {19, 9, 40, 40, 1},  {30, 0, 40, 10, 0},
  };
  for (const Case& c : cases) {
    RasterTarget target(20, 10);
    target.FillRectangle(0, 0, 20, 10, kCanvasWhite);
    target.FillRectangle(c.left, c.top, c.right, c.bottom, 0x3020A0);  // blue 0x30, red 0xA0
    int filled = 0;
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 20; ++x) {
        const std::uint32_t pixel = Pixel(target, x, y);
        const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
        EXPECT_EQ(pixel, inside ? 0xA02030u : 0xFFFFFFu) << x << "," << y;
        filled += inside;
      }
    }
    EXPECT_EQ(filled, c.filled);
  }
}

TEST(RasterTarget, LinesLeaveOutTheirLastPixel) {
  struct Case {
    CanvasPoint from;
    CanvasPoint to;
    int pixels;
  };
  const Case cases[] = {
      {{2, 5}, {12, 5}, 10},  // horizontal
      {{5, 12}, {5, 2}, 10},  // vertical, upwards
      {{1, 1}, {9, 9}, 8},    // diagonal
      {{3, 4}, {3, 4}, 0},    // a single point draws nothing
      {{0, 0}, {15, 4}, 15},  // shallow: one pixel per column
  };
  for (const Case& c : cases) {
    RasterTarget target(20, 20);
    target.FillRectangle(0, 0, 20, 20, kCanvasWhite);
    target.Line(c.from.x, c.from.y, c.to.x, c.to.y);
    EXPECT_EQ(BlackPixels(target), c.pixels) << c.to.x << "," << c.to.y;
    if (c.pixels > 0) {
      EXPECT_EQ(Pixel(target, c.from.x, c.from.y), 0u);
      EXPECT_EQ(Pixel(target, c.to.x, c.to.y), 0xFFFFFFu);
    }
  }
}

// Pixels Windows GDI sets for lines from (50, 50) whose ideal path passes exactly between two
// pixels: in every octant the one with the smaller coordinate is taken.
TEST(RasterTarget, TiesTakeTheSmallerCoordinateInEveryOctant) {
  struct Case {
    CanvasPoint to;
    std::set<std::pair<int, int>> pixels;
  };
  const Case cases[] = {
      {{54, 51}, {{50, 50}, {51, 50}, {52, 50}, {53, 51}}},
      {{46, 51}, {{50, 50}, {49, 50}, {48, 50}, {47, 51}}},
      {{54, 49}, {{50, 50}, {51, 50}, {52, 49}, {53, 49}}},
      {{46, 49}, {{50, 50}, {49, 50}, {48, 49}, {47, 49}}},
      {{51, 54}, {{50, 50}, {50, 51}, {50, 52}, {51, 53}}},
      {{49, 54}, {{50, 50}, {50, 51}, {49, 52}, {49, 53}}},
      {{51, 46}, {{50, 50}, {50, 49}, {50, 48}, {51, 47}}},
      {{49, 46}, {{50, 50}, {50, 49}, {49, 48}, {49, 47}}},
      {{56, 53}, {{50, 50}, {51, 50}, {52, 51}, {53, 51}, {54, 52}, {55, 52}}},
      {{44, 47}, {{50, 50}, {49, 49}, {48, 49}, {47, 48}, {46, 48}, {45, 47}}},
  };
  for (const Case& c : cases) {
    RasterTarget target(100, 100);
    target.FillRectangle(0, 0, 100, 100, kCanvasWhite);
    target.Line(50, 50, c.to.x, c.to.y);
    std::set<std::pair<int, int>> black;
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 100; ++x) {
        if (Pixel(target, x, y) == 0) black.insert({x, y});
      }
    }
    EXPECT_EQ(black, c.pixels) << "to " << c.to.x << "," << c.to.y;
  }
}

TEST(RasterTarget, PolylinesDrawEveryVertexButTheLast) {
  RasterTarget target(20, 20);
  target.FillRectangle(0, 0, 20, 20, kCanvasWhite);
  const CanvasPoint points[] = {{2, 2}, {10, 2}, {10, 10}};
  target.Polyline(points, 3);
  EXPECT_EQ(BlackPixels(target), 16);
  EXPECT_EQ(Pixel(target, 10, 2), 0u);
  EXPECT_EQ(Pixel(target, 10, 10), 0xFFFFFFu);
}

// A polyline sets the pixels of its segments drawn one by one as lines, also where many of them
// run up and down one column (drawn there as one stretch): back and forth, standing still,
// leaving and coming back into the image, between stretches across columns.
TEST(RasterTarget, PolylinesSetThePixelsOfTheirSegments) {
  const std::vector<std::vector<CanvasPoint>> cases = {
      {{5, 5}, {5, 12}, {5, 8}, {5, 15}},        // up and back, the end inside the span
      {{5, 12}, {5, 5}, {5, 12}},                // back to where it began
      {{5, 5}, {5, 5}, {5, 9}, {5, 9}, {5, 2}},  // still points between
      {{5, 5}, {5, 9}, {5, 20}},                 // the last pixel a new end
      {{3, 3}, {5, 10}, {5, 14}, {5, 1}, {9, 4}, {9, 16}, {9, 16}, {12, 18}},
      {{7, -50}, {7, 10}, {7, -3}, {7, 60}, {8, 70}},          // beyond the top and the bottom
      {{-1, 3}, {-1, 12}, {0, 12}, {0, 2}, {30, 2}, {30, 9}},  // columns outside the image
      {{4, 4}, {4, 4}},                                        // no segment at all
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const std::vector<CanvasPoint>& points = cases[c];
    RasterTarget together(20, 20);
    RasterTarget apart(20, 20);
    together.FillRectangle(0, 0, 20, 20, kCanvasWhite);
    apart.FillRectangle(0, 0, 20, 20, kCanvasWhite);
    together.Polyline(points.data(), static_cast<int>(points.size()));
    for (std::size_t i = 1; i < points.size(); ++i) {
      apart.Line(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    }
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20; ++x) {
        EXPECT_EQ(Pixel(together, x, y), Pixel(apart, x, y))
            << "case " << c << " at " << x << "," << y;
      }
    }
  }
}

TEST(RasterTarget, FarLinesSetThePixelsOfTheWholeLine) {
  RasterTarget target(100, 80);
  target.FillRectangle(0, 0, 100, 80, kCanvasWhite);
  target.Line(50, 40, 50, -2000000000);          // straight up, far beyond the top
  target.Line(-2147483647, -5, 2147483647, 70);  // across, from far left to far right
  EXPECT_EQ(Pixel(target, 50, 0), 0u);
  EXPECT_EQ(Pixel(target, 50, 40), 0u);
  EXPECT_EQ(Pixel(target, 50, 41), 0xFFFFFFu);
  // The long line climbs 75 pixels over 2^32 - 2. At x = 0 it passes exactly between rows 32
  // and 33 and takes row 32; a pixel further right it is nearer row 33.
  for (CanvasPoint on : {CanvasPoint{0, 32}, CanvasPoint{1, 33}, CanvasPoint{99, 33}}) {
    int crossing = 0;
    for (int y = 0; y < 80; ++y) crossing += Pixel(target, on.x, y) == 0;
    EXPECT_EQ(crossing, 1) << on.x;
    EXPECT_EQ(Pixel(target, on.x, on.y), 0u) << on.x;
  }
}

// Texts in their cells: 16 pixels high, 7 wide for a single-byte character, 14 for a
// double-byte one; the opaque background is exactly the cells, the glyphs crisp in the text's
// colour and inside the cells.
TEST(RasterTarget, TextsFillTheirCellsCrisply) {
  struct Case {
    const char* name;
    std::string gbk;
    int width;
  };
  const Case cases[] = {
      {"two Chinese characters", "\xCB\xD9\xB6\xC8", 28},
      {"ASCII", "Km/h", 28},
      {"mixed", "v\xCB\xD9[", 28},
      {"a lead byte at the end", "a\xCB", 14},
      {"a pair that is no character", "\xFF\xFF", 14},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CellTextWidth(c.gbk.data(), c.gbk.size()), c.width) << c.name;
    RasterTarget target(60, 30);
    target.FillRectangle(0, 0, 60, 30, kCanvasWhite);
    for (int y = 0; y < 30; ++y) target.Line(0, y, 60, y);  // all black
    target.Text(4, 3, c.gbk.data(), static_cast<int>(c.gbk.size()), 0xFF0000);
    int ink = 0;
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 60; ++x) {
        std::uint32_t p = Pixel(target, x, y);
        bool inCells = x >= 4 && x < 4 + c.width && y >= 3 && y < 3 + kCellHeight;
        if (!inCells) {
          ASSERT_EQ(p, 0u) << c.name << " outside the cells at " << x << "," << y;
        } else {
          ASSERT_TRUE(p == 0xFFFFFFu || p == 0x0000FFu) << c.name << " at " << x << "," << y;
          ink += p == 0x0000FFu;
        }
      }
    }
    EXPECT_GT(ink, 10) << c.name << ": the glyphs are drawn";
  }
}

// Every character the chart's texts can hold: those of the captions, labels and units the chart
// and the panel draw, and those of every value text (digits, point, signs, exponent, '#' for a
// field too narrow, the names of infinities and not-a-number), and '?' for what is no GBK.
std::vector<std::string> CharactersOfTheTexts() {
  RecordingTarget target;
  const TrackHolder track = NewTrack();
  PaintClientArea(target, 800, 600, *track, FirstEntries(0));
  std::string texts = "0123456789.-+e#INDF?";
  for (const DrawCall& text : target.Of(DrawCall::kText)) texts += text.text;
  std::set<std::string> characters;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    bool pair = IsGbkLeadByte(static_cast<unsigned char>(texts[i])) && i + 1 < texts.size();
    characters.insert(texts.substr(i, pair ? 2 : 1));
    i += pair;
  }
  return std::vector<std::string>(characters.begin(), characters.end());
}

// No glyph loses ink to its cell, nor reaches into the next: drawn without the cells' clip, the
// ink of each lies inside its 7 or 14 by 16 pixels.
TEST(TextFont, EveryCharacterOfTheTextsInksInsideItsCell) {
  std::vector<std::string> characters = CharactersOfTheTexts();
  EXPECT_GE(characters.size(), 40u);
  int chinese = 0;
  for (const std::string& c : characters) {
    InkBox ink = CharacterInk(c.data(), c.size());
    int width = CellTextWidth(c.data(), c.size());
    chinese += width == kFullCellWidth;
    std::string shown = GbkToUtf8(c.data(), c.size());
    EXPECT_LT(ink.left, ink.right) << shown << " has no ink";
    EXPECT_GE(ink.left, 0) << shown;
    EXPECT_LE(ink.right, width) << shown;
    EXPECT_GE(ink.top, 0) << shown;
    EXPECT_LE(ink.bottom, kCellHeight) << shown;
  }
  EXPECT_EQ(chinese, 15) << "the Chinese characters of the captions";
}

// A target keeps the pen and the text colour as a device context does, from the defaults of a
// fresh one, and a new paint finds them so again.
TEST(DrawTarget, KeepsThePenAndTheTextColour) {
  RecordingTarget target;
  target.LineTo(2, 2);
  target.MoveTo(3, 4);
  target.LineTo(7, 8);
  target.LineTo(9, 1);
  target.GbkText(0, 0, "a", 1);
  target.SetTextColour(0xFF0000);
  target.GbkText(1, 2, "ab", 2);
  target.GbkText(1, 2, "cd", -1);  // no text of a negative length
  target.ResetState();
  target.LineTo(5, 5);
  target.GbkText(1, 2, "ef", 2);
  ASSERT_EQ(target.calls.size(), 7u);
  EXPECT_EQ(target.calls[0].points, (std::vector<CanvasPoint>{{0, 0}, {2, 2}}));
  EXPECT_EQ(target.calls[1].points, (std::vector<CanvasPoint>{{3, 4}, {7, 8}}));
  EXPECT_EQ(target.calls[2].points, (std::vector<CanvasPoint>{{7, 8}, {9, 1}}));
  EXPECT_EQ(target.calls[3].color, 0u);
  EXPECT_EQ(target.calls[4].color, 0xFF0000u);
  EXPECT_EQ(target.calls[5].points, (std::vector<CanvasPoint>{{0, 0}, {5, 5}}));
  EXPECT_EQ(target.calls[6].color, 0u);
}

TEST(GbkToUtf8, DecodesAndReplacesWhatIsNotGbk) {
  for (const GbkCase& c : kGbkCases) {
    EXPECT_EQ(GbkToUtf8(c.gbk.data(), c.gbk.size()), c.utf8) << c.gbk;
  }
}

// Lines and polylines as one element each; a text as the white box of its cells, which covers
// what was drawn there before, as the PNG's opaque background does, and then the text.
TEST(SvgCanvas, WritesEveryCallAtItsCoordinates) {
  std::FILE* file = std::tmpfile();
  {
    std::unique_ptr<Canvas> svg = CreateSvgCanvas(file, 50, 40);
    svg->MoveTo(1, 2);
    svg->LineTo(3, 4);
    const CanvasPoint points[] = {{5, 6}, {7, 8}};
    svg->Polyline(points, 2);
    svg->SetTextColour(0xFF0000);
    svg->GbkText(9, 10, "<a&b>", 5);
    svg->SetTextColour(0);
    svg->GbkText(0, 0, "\x01\t\x1F\x7F\xFF", 5);
    svg->FillRectangle(0, 0, 50, 40, kCanvasWhite);
    svg->FillRectangle(3, 4, 10, 6, 0x3020A0);
    svg->FillRectangle(3, 4, 3, 6, 0);  // empty: nothing
  }
  std::string svg = ReadAndClose(file);
  EXPECT_NE(svg.find("</text>\n<rect width=\"50\" height=\"40\" fill=\"#ffffff\"/>\n"
                     "<rect x=\"3\" y=\"4\" width=\"7\" height=\"2\" fill=\"#a02030\"/>\n</svg>"),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find("<line x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\" stroke=\"#000000\"/>\n<polyline "
                     "points=\"5,6 7,8\" fill=\"none\" stroke=\"#000000\"/>\n"
                     "<rect x=\"9\" y=\"10\" width=\"35\" height=\"16\" fill=\"#ffffff\"/>\n"
                     "<text y=\"10\" dy=\"14\" fill=\"#0000ff\" xml:space=\"preserve\">"
                     "<tspan x=\"9\">&lt;</tspan><tspan x=\"16\">a</tspan>"
                     "<tspan x=\"23\">&amp;</tspan><tspan x=\"30\">b</tspan>"
                     "<tspan x=\"37\">&gt;</tspan></text>\n"),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find("<rect x=\"0\" y=\"0\" width=\"35\" height=\"16\" fill=\"#ffffff\"/>\n"
                     "<text y=\"0\" "),
            std::string::npos)
      << svg;
  // XML 1.0 allows no control character but tab, line feed and carriage return.
  EXPECT_NE(svg.find("xml:space=\"preserve\"><tspan x=\"0\">?</tspan><tspan x=\"7\">\t</tspan>"
                     "<tspan x=\"14\">?</tspan><tspan x=\"21\">\x7F</tspan><tspan x=\"28\">?"
                     "</tspan></text>\n"),
            std::string::npos)
      << svg;
}

}  // namespace

namespace {

// Images of a given number of colours, written as PNG and read back by cairo's own reader:
// every pixel comes back as it was, whether the writer chose 2 bits a pixel, a palette of 8
// bits, or RGB.
TEST(WritePng, KeepsEveryPixelWithAnyNumberOfColours) {
  for (int colourCount : {1, 3, 4, 5, 256, 300}) {
    const int width = 37;  // rows that do not fill their last byte
    const int height = 11;
    RasterTarget target(width, height);
    const RasterPixels image = target.pixels();
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        std::uint32_t colour = static_cast<std::uint32_t>((x * 7 + y * 3) % colourCount) * 0x010305;
        image.data[y * image.stride + x] = colour | (x % 2 ? 0xFF000000 : 0);
      }
    }
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&bytes, &size);
    int error = -1;
    ASSERT_TRUE(WritePng(image, out, &error)) << colourCount;
    EXPECT_EQ(error, 0);
    std::fclose(out);
    std::FILE* in = fmemopen(bytes, size, "rb");
    cairo_surface_t* back = cairo_image_surface_create_from_png_stream(
        [](void* file, unsigned char* to, unsigned int length) {
          return std::fread(to, 1, length, static_cast<std::FILE*>(file)) == length
                     ? CAIRO_STATUS_SUCCESS
                     : CAIRO_STATUS_READ_ERROR;
        },
        in);
    ASSERT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS) << colourCount;
    const unsigned char* read = cairo_image_surface_get_data(back);
    const int readStride = cairo_image_surface_get_stride(back);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        std::uint32_t expected = image.data[y * image.stride + x] & 0xFFFFFF;
        std::uint32_t got =
            reinterpret_cast<const std::uint32_t*>(read + y * readStride)[x] & 0xFFFFFF;
        ASSERT_EQ(got, expected) << colourCount << " colours at " << x << "," << y;
      }
    }
    cairo_surface_destroy(back);
    std::fclose(in);
    std::free(bytes);
  }
}

TEST(WritePng, NamesAFailedWrite) {
  RasterTarget target(64, 64);
  const RasterPixels image = target.pixels();
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  std::setvbuf(full, nullptr, _IONBF, 0);
  int error = 0;
  EXPECT_FALSE(WritePng(image, full, &error));
  EXPECT_EQ(error, ENOSPC);
  std::fclose(full);
}

}  // namespace
