#include "platform/text_cells.h"

int CellTextWidth(const char* gbk, std::size_t length) {
  int width = 0;
  for (std::size_t i = 0; i < length; ++i) {
    bool pair = IsGbkLeadByte(static_cast<unsigned char>(gbk[i])) && i + 1 < length;
    width += pair ? kFullCellWidth : kHalfCellWidth;
    i += pair;
  }
  return width;
}
