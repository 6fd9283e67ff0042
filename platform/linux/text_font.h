// The texts' glyphs on Linux: GNU Unifont, whose cells are exactly the cells of a Chinese
// Windows' default font, found through fontconfig and drawn without anti-aliasing; without it
// any font with Chinese characters, set into the same cells.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <string>

#include "platform/text_cells.h"

// GbkToUtf8, converting into an output buffer of chunkSize bytes (at least 4) at a time.
std::string GbkToUtf8(const char* gbk, std::size_t length, std::size_t chunkSize);

// Draws the text's glyphs in the current source of cr, each in its cell, the first cell's
// top-left corner at (x, y). Nothing is drawn outside the cells.
void DrawCellText(cairo_t* cr, double x, double y, const char* gbk, std::size_t length);
