// The texts' glyphs on Linux, each in its cell (text_cells.h): single-byte characters from
// GNU Unifont, whose half-width glyphs are at most 7 pixels wide, and GBK pairs from the
// 14-pixel bitmaps of WenQuanYi Zen Hei Sharp, whose Chinese glyphs are at most 13 pixels wide;
// both found through fontconfig and drawn without anti-aliasing. A face that is missing is
// stood in for by any font with Chinese characters, and said on standard error.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <string>

#include "platform/text_cells.h"

// Draws the text's glyphs in the current source of cr, each in its cell, the first cell's
// top-left corner at (x, y). Nothing is drawn outside the cells, unless clipped is false (for
// checking that the glyphs fit their cells by themselves).
void DrawCellText(cairo_t* cr, double x, double y, const char* gbk, std::size_t length,
                  bool clipped = true);

// Why a text could not be drawn: a face that could not be loaded (which stays failed for the
// whole process), or else the first failure on the calling thread since it last called
// ForgetTextDrawingFailure (glyphs that could not be made, a drawing that failed), in cairo's
// words; empty while none failed.
std::string TextDrawingFailure();
void ForgetTextDrawingFailure();

// Loads the faces and the captions' decoder now, on the calling thread, so that what they have
// to say (a missing font, say) comes before anything drawn; they are loaded once.
void LoadTextFaces();
