#include "platform/svg_target.h"

#include <cmath>
#include <string>

#include "platform/draw_target.h"
#include "platform/text_cells.h"

namespace {

// Writes text as XML character data. Control characters, which XML 1.0 does not allow even as
// references, are written as '?', as undecodable bytes are.
void WriteEscaped(std::FILE* out, const std::string& text) {
  for (char c : text) {
    const char* entity = c == '&'   ? "&amp;"
                         : c == '<' ? "&lt;"
                         : c == '>' ? "&gt;"
                         : c == '"' ? "&quot;"
                                    : nullptr;
    bool control = static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
    if (entity != nullptr) {
      std::fputs(entity, out);
    } else {
      std::fputc(control ? '?' : c, out);
    }
  }
}

class SvgTarget final : public DrawTarget {
 public:
  // Writes the document's head at once; the tail when destroyed.
  SvgTarget(std::FILE* out, int width, int height);
  ~SvgTarget() override;
  SvgTarget(const SvgTarget&) = delete;
  SvgTarget& operator=(const SvgTarget&) = delete;

  void FillRectangle(int left, int top, int right, int bottom, CanvasColour colour) override;
  void Line(int x0, int y0, int x1, int y1) override;
  void Polyline(const CanvasPoint* points, int count) override;
  void Text(int x, int y, const char* gbk, int length, CanvasColour colour) override;

 private:
  std::FILE* out_;
  int width_;
  int height_;
};

SvgTarget::SvgTarget(std::FILE* out, int width, int height)
    : out_(out), width_(width), height_(height) {
  // The cell font first; every character of a text stands at its own cell, so that the layout
  // holds in whatever font a viewer has and whatever it makes of lengths.
  std::fprintf(out_,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
               "viewBox=\"0 0 %d %d\" shape-rendering=\"crispEdges\" "
               "text-rendering=\"optimizeSpeed\" font-family=\"%s\" font-size=\"%d\">\n",
               width_, height_, width_, height_, kCellFontFamilies, kCellHeight);
}

SvgTarget::~SvgTarget() {
  std::fputs("</svg>\n", out_);
}

void SvgTarget::FillRectangle(int left, int top, int right, int bottom, CanvasColour colour) {
  if (right <= left || bottom <= top) return;
  std::fputs("<rect", out_);
  if (left != 0 || top != 0) std::fprintf(out_, " x=\"%d\" y=\"%d\"", left, top);
  std::fprintf(out_, " width=\"%lld\" height=\"%lld\" fill=\"#%02x%02x%02x\"/>\n",
               static_cast<long long>(right) - left, static_cast<long long>(bottom) - top,
               static_cast<unsigned>(colour & 0xFF), static_cast<unsigned>((colour >> 8) & 0xFF),
               static_cast<unsigned>((colour >> 16) & 0xFF));
}

void SvgTarget::Line(int x0, int y0, int x1, int y1) {
  std::fprintf(out_, "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#000000\"/>\n", x0, y0,
               x1, y1);
}

void SvgTarget::Polyline(const CanvasPoint* points, int count) {
  std::fputs("<polyline points=\"", out_);
  for (int i = 0; i < count; ++i) {
    std::fprintf(out_, "%s%d,%d", i == 0 ? "" : " ", static_cast<int>(points[i].x),
                 static_cast<int>(points[i].y));
  }
  std::fputs("\" fill=\"none\" stroke=\"#000000\"/>\n", out_);
}

void SvgTarget::Text(int x, int y, const char* gbk, int length, CanvasColour colour) {
  // x and y are the text's top-left corner; dy moves the baseline below it. The opaque
  // background first: the text's cells, white, over whatever was drawn there.
  std::size_t bytes = length > 0 ? static_cast<std::size_t>(length) : 0;
  const int width = CellTextWidth(gbk, bytes);
  std::fprintf(out_, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#ffffff\"/>\n", x,
               y, width, kCellHeight);
  // Each character at the left edge of its cell, in a tspan of its own: a position every
  // renderer honours, whatever width its font gives the character.
  std::fprintf(out_, "<text y=\"%d\" dy=\"%d\" fill=\"#%02x%02x%02x\" xml:space=\"preserve\">", y,
               kCellBaseline, static_cast<unsigned>(colour & 0xFF),
               static_cast<unsigned>((colour >> 8) & 0xFF),
               static_cast<unsigned>((colour >> 16) & 0xFF));
  int cellX = x;
  for (std::size_t i = 0; i < bytes;) {
    const bool pair = IsGbkLeadByte(static_cast<unsigned char>(gbk[i])) && i + 1 < bytes;
    const std::size_t unit = pair ? 2 : 1;
    const int cellWidth = pair ? kFullCellWidth : kHalfCellWidth;
    const std::string character = GbkToUtf8(gbk + i, unit);
    // Most units decode to one character; a pair that is none may give two, which share it.
    std::size_t start = 0;
    int count = 0;
    for (char c : character) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    for (int k = 0; k < count; ++k) {
      std::size_t end = start + 1;
      while (end < character.size() &&
             (static_cast<unsigned char>(character[end]) & 0xC0) == 0x80) {
        ++end;
      }
      // A double-byte character at the size of its cell, as the PNG draws it.
      if (pair) {
        std::fprintf(out_, "<tspan x=\"%d\" font-size=\"%d\">", cellX + k * cellWidth / count,
                     kFullCellWidth);
      } else {
        std::fprintf(out_, "<tspan x=\"%d\">", cellX + k * cellWidth / count);
      }
      WriteEscaped(out_, character.substr(start, end - start));
      std::fputs("</tspan>", out_);
      start = end;
    }
    cellX += cellWidth;
    i += unit;
  }
  std::fputs("</text>\n", out_);
}

}  // namespace

std::unique_ptr<Canvas> CreateSvgCanvas(std::FILE* out, int width, int height) {
  return std::make_unique<SvgTarget>(out, width, height);
}
