// Texts arrive as GBK bytes and are laid out in the cells the chart's layout was made for: 7
// pixels wide for a single-byte character and 14 for a double-byte one, 16 pixels high. The
// panel's fields then stand apart, and the heading and the time caption end inside the window.
#pragma once

#include <cstddef>
#include <string>

inline constexpr int kCellHeight = 16;
inline constexpr int kHalfCellWidth = 7;
inline constexpr int kFullCellWidth = 14;
// From a cell's top to the baseline of a single-byte character's glyph.
inline constexpr int kCellBaseline = 14;

// The font families a picture names for its texts: the faces of the single-byte characters
// (GNU Unifont) and of the Chinese ones (WenQuanYi Zen Hei Sharp), then others that have both.
inline constexpr char kCellFontFamilies[] =
    "Unifont, 'WenQuanYi Zen Hei Sharp', 'WenQuanYi Micro Hei', 'Noto Sans CJK SC', sans-serif";

// The first byte of a GBK character of two bytes.
inline bool IsGbkLeadByte(unsigned char c) {
  return c >= 0x81 && c <= 0xFE;
}

// The width of the text's cells: 7 for every single-byte character, 14 for every double-byte
// one (a lead byte 0x81 to 0xFE and the byte after it).
int CellTextWidth(const char* gbk, std::size_t length);

// The UTF-8 text of length GBK bytes; a byte that starts no GBK character, or a character cut
// off by the end, becomes '?', and the decoding goes on after it.
std::string GbkToUtf8(const char* gbk, std::size_t length);

// The UTF-8 of the GBK character of two bytes at pair into utf8 (room for 4 bytes): its
// length, or 0 when the two bytes are no character. Each system decodes with its own means; a
// system that cannot decode GBK at all gives "?" for every pair.
int DecodeGbkPair(const char* pair, char* utf8);
