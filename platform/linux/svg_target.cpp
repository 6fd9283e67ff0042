/*
 * Writes the drawing as SVG text to a stream, one element for each call, in the order of the
 * calls. The constructor writes the opening svg tag and the destructor the closing one, so the
 * stream must stay open until the target is gone; it is not closed here.
 */
#include "platform/linux/svg_target.h"

#include <cairo.h>

#include <cmath>

#include "platform/linux/text_font.h"

namespace {

constexpr std::size_t kMaxUtf8 = 4096;

void WriteEscaped(std::FILE* out, const char* text) {
  for (; *text != '\0'; ++text) {
    switch (*text) {
      case '&':
        std::fputs("&amp;", out);
        break;
      case '<':
        std::fputs("&lt;", out);
        break;
      case '>':
        std::fputs("&gt;", out);
        break;
      case '"':
        std::fputs("&quot;", out);
        break;
      default:
        // The cast keeps the bytes of multi-byte UTF-8 characters, negative where char is signed,
        // from passing for control characters. A line feed becomes &#xA;.
        if (static_cast<unsigned char>(*text) < 0x20) {
          std::fprintf(out, "&#x%X;", static_cast<unsigned>(static_cast<unsigned char>(*text)));
        } else {
          std::fputc(*text, out);
        }
    }
  }
}

// Font metrics need a cairo context, so a one-pixel surface is made for the measurement and
// dropped again.
int FontAscent() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = cairo_create(surface);
  UseChartFont(cr);
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return static_cast<int>(std::lround(font.ascent));
}

}  // namespace

SvgTarget::SvgTarget(std::FILE* out, int width, int height)
    : out_(out), width_(width), height_(height), ascent_(FontAscent()) {
  std::fprintf(out_,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
               "viewBox=\"0 0 %d %d\" shape-rendering=\"crispEdges\" "
               "font-family=\"%s\" font-size=\"%g\">\n",
               width_, height_, width_, height_, ChartFontFamily(), kFontPixelSize);
}

SvgTarget::~SvgTarget() {
  std::fputs("</svg>\n", out_);
}

// SVG paints in document order, so this rectangle covers whatever was written before it, though
// those elements stay in the output.
void SvgTarget::Erase() {
  std::fprintf(out_, "<rect width=\"%d\" height=\"%d\" fill=\"#ffffff\"/>\n", width_, height_);
}

void SvgTarget::Line(int x0, int y0, int x1, int y1) {
  std::fprintf(out_, "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#000000\"/>\n", x0, y0,
               x1, y1);
}

void SvgTarget::Polyline(const POINT* points, int count) {
  std::fputs("<polyline points=\"", out_);
  for (int i = 0; i < count; ++i) {
    std::fprintf(out_, "%s%d,%d", i == 0 ? "" : " ", points[i].x, points[i].y);
  }
  // Without fill="none" the area the polyline encloses would be filled black, the SVG default.
  std::fputs("\" fill=\"none\" stroke=\"#000000\"/>\n", out_);
}

void SvgTarget::Text(int x, int y, const char* gbk, int length, COLORREF color) {
  char utf8[kMaxUtf8];
  // A negative length counts as 0.
  DecodeGbk(gbk, length > 0 ? static_cast<std::size_t>(length) : 0, utf8, sizeof utf8);
  // x and y are the text's top-left corner; dy moves the baseline below it.
  std::fprintf(out_,
               "<text x=\"%d\" y=\"%d\" dy=\"%d\" fill=\"#%02x%02x%02x\" xml:space=\"preserve\">",
               x, y, ascent_, color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  WriteEscaped(out_, utf8);
  std::fputs("</text>\n", out_);
}
