// A chart in memory, drawn through a canvas and written as PNG: on Linux our raster target with
// libpng, on Windows a DIB section that GDI draws into, encoded by the Windows Imaging
// Component.
#pragma once

#include <cstdio>
#include <string>

#include "platform/canvas.h"

struct Picture;

// A picture of width x height pixels, for a paint of the client area (which fills it white
// first); nullptr when its memory cannot be had.
Picture* CreatePicture(int width, int height);
// The canvas that draws on the picture, with a fresh one's defaults. On Windows it makes the
// GDI calls a paint of the window makes, on a memory device context with the system font.
Canvas& PictureCanvas(Picture* picture);
// Writes the picture to out as PNG. False, with an errno value in *error (that of the write
// that failed; ENOMEM when memory ran out; EIO when the encoder failed), when the PNG could
// not be written whole.
bool WritePicturePng(Picture* picture, std::FILE* out, int* error);
// Why the texts of the picture last made on the calling thread could not be drawn (a font that
// could not be loaded, a glyph that could not be made), in the words of the library that
// failed; empty while every text was drawn. On Windows GDI draws them, and this is always empty.
std::string PictureTextFailure();
// Loads what drawing texts needs (fonts, the captions' decoder) on the calling thread, once:
// what it has to say is then said before the pictures, whichever thread draws them.
void LoadPictureTexts();
void DestroyPicture(Picture* picture);
