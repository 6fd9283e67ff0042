// Texts arrive as GBK bytes and are laid out as the default font of a Chinese Windows (code
// page 936) lays them out: in cells 16 pixels high, 8 wide for a single-byte character and 16
// for a double-byte one.
#pragma once

#include <cstddef>
#include <string>

inline constexpr int kCellHeight = 16;
inline constexpr int kHalfCellWidth = 8;
inline constexpr int kFullCellWidth = 16;
// From a cell's top to the baseline of its glyph.
inline constexpr int kCellBaseline = 14;

// The font families a picture names for its texts, the cell font (GNU Unifont) first.
inline constexpr char kCellFontFamilies[] =
    "Unifont, 'WenQuanYi Micro Hei', 'WenQuanYi Bitmap Song', 'Noto Sans CJK SC', sans-serif";

// The first byte of a GBK character of two bytes.
inline bool IsGbkLeadByte(unsigned char c) {
  return c >= 0x81 && c <= 0xFE;
}

// The width of the text's cells: 8 for every single-byte character, 16 for every double-byte
// one (a lead byte 0x81 to 0xFE and the byte after it).
int CellTextWidth(const char* gbk, std::size_t length);

// The UTF-8 text of length GBK bytes; a byte that starts no GBK character, or a character cut
// off by the end, becomes '?'.
std::string GbkToUtf8(const char* gbk, std::size_t length);
