// Texts arrive as GBK bytes; they are drawn as UTF-8 with a CJK font found by fontconfig.
#pragma once

#include <cairo.h>

#include <cstddef>

// Pixel size of the font, chosen so that a line of text is about as tall as a line of the
// Windows system font (16 pixels).
inline constexpr double kFontPixelSize = 14;

// Decodes length GBK bytes into utf8 (NUL-terminated, at most capacity bytes with the NUL);
// bytes that are not GBK become '?'. Returns the UTF-8 length.
std::size_t DecodeGbk(const char* gbk, std::size_t length, char* utf8, std::size_t capacity);

// The font face of every text, matched once through fontconfig.
cairo_font_face_t* ChartFontFace();
const char* ChartFontFamily();

// Selects the chart font on cr, at kFontPixelSize, with the chart's font options.
void UseChartFont(cairo_t* cr);
