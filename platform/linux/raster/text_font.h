// The texts' glyphs on Linux, each in its cell (text_cells.h): single-byte characters from
// GNU Unifont, whose half-width glyphs are at most 7 pixels wide, and GBK pairs from the
// 14-pixel bitmaps of WenQuanYi Zen Hei Sharp, whose Chinese glyphs are at most 13 pixels wide;
// both opened with FreeType (found through fontconfig where their packages did not put them)
// and drawn without anti-aliasing, each glyph made once for the process. A face that is missing
// is stood in for by any font with Chinese characters, and said on standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/linux/raster/raster_target.h"
#include "platform/text_cells.h"

// Draws the text's glyphs into image in pixel (0xFFRRGGBB), each in its cell, the first cell's
// top-left corner at (x, y). Nothing is drawn outside the cells, unless clipped is false (for
// checking that the glyphs fit their cells by themselves), nor outside the image.
void DrawCellText(const RasterPixels& image, int x, int y, const char* gbk, std::size_t length,
                  std::uint32_t pixel, bool clipped = true);

// Why a text could not be drawn: a face that could not be loaded (which stays failed for the
// whole process), or else the first failure on the calling thread since it last called
// ForgetTextDrawingFailure (a glyph that could not be made); empty while none failed.
std::string TextDrawingFailure();
void ForgetTextDrawingFailure();

// Loads the faces and the captions' decoder now, on the calling thread, so that what they have
// to say (a missing font, say) comes before anything drawn; they are loaded once.
void LoadTextFaces();
