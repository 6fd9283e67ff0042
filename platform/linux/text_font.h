// Texts arrive as GBK bytes; they are drawn as UTF-8 with a CJK font found by fontconfig.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <string>

// Pixel size of the font, chosen so that a line of text is about as tall as a line of the
// Windows system font (16 pixels).
inline constexpr double kFontPixelSize = 14;

// The UTF-8 text of length GBK bytes; a byte that starts no GBK character, or a character cut
// off by the end, becomes '?'.
std::string GbkToUtf8(const char* gbk, std::size_t length);

// The same, converting into an output buffer of chunkSize bytes (at least 4) at a time.
std::string GbkToUtf8(const char* gbk, std::size_t length, std::size_t chunkSize);

// The font face of every text, matched once through fontconfig, and its family name.
cairo_font_face_t* ChartFontFace();
const char* ChartFontFamily();

// Selects the chart font on cr, at kFontPixelSize, with the chart's font options.
void UseChartFont(cairo_t* cr);

// How much room a text takes in the chart font.
struct TextExtent {
  double advance;  // from the start to where the next text would start
  double ascent;   // from the top of a line to the baseline
  double height;   // of a line: ascent and descent
};
TextExtent MeasureText(const std::string& utf8);
