/*
 * Walks GBK bytes one unit at a time, to decode or to measure them; a lead byte with nothing after
 * it counts as a single byte.
 */
#include "platform/text_cells.h"

std::string GbkToUtf8(const char* gbk, std::size_t length) {
  std::string utf8;
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(gbk[i]);
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
      continue;
    }
    char character[4];
    int bytes = IsGbkLeadByte(c) && i + 1 < length ? DecodeGbkPair(gbk + i, character) : 0;
    if (bytes > 0) {
      utf8.append(character, static_cast<std::size_t>(bytes));
      ++i;
    } else {
      utf8 += '?';
    }
  }
  return utf8;
}

// Whether a pair decodes plays no part: 0x41 0xB0 0xA1 is 7 + 14 = 21.
int CellTextWidth(const char* gbk, std::size_t length) {
  int width = 0;
  for (std::size_t i = 0; i < length; ++i) {
    bool pair = IsGbkLeadByte(static_cast<unsigned char>(gbk[i])) && i + 1 < length;
    width += pair ? kFullCellWidth : kHalfCellWidth;
    i += pair;
  }
  return width;
}
