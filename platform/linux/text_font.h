// Texts arrive as GBK bytes and are drawn as the default font of a Chinese Windows (code page
// 936) draws them: in cells 16 pixels high, 8 wide for a single-byte character and 16 for a
// double-byte one, without anti-aliasing. The glyphs come from GNU Unifont, whose cells are
// exactly these, found through fontconfig; without it from any font with Chinese characters,
// set into the same cells.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <string>

inline constexpr int kCellHeight = 16;
inline constexpr int kHalfCellWidth = 8;
inline constexpr int kFullCellWidth = 16;
// From a cell's top to the baseline of its glyph.
inline constexpr int kCellBaseline = 14;

// The font families a picture names for its texts, the cell font first.
inline constexpr char kCellFontFamilies[] =
    "Unifont, 'WenQuanYi Micro Hei', 'WenQuanYi Bitmap Song', 'Noto Sans CJK SC', sans-serif";

// The UTF-8 text of length GBK bytes; a byte that starts no GBK character, or a character cut
// off by the end, becomes '?'.
std::string GbkToUtf8(const char* gbk, std::size_t length);

// The same, converting into an output buffer of chunkSize bytes (at least 4) at a time.
std::string GbkToUtf8(const char* gbk, std::size_t length, std::size_t chunkSize);

// The width of the text's cells: 8 for every single-byte character, 16 for every double-byte
// one (a lead byte 0x81 to 0xFE and the byte after it).
int CellTextWidth(const char* gbk, std::size_t length);

// Draws the text's glyphs in the current source of cr, each in its cell, the first cell's
// top-left corner at (x, y). Nothing is drawn outside the cells.
void DrawCellText(cairo_t* cr, double x, double y, const char* gbk, std::size_t length);
