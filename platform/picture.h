// A chart in memory, drawn through a device context and written as PNG: on Linux our raster
// target with libpng, on Windows a DIB section that GDI draws into, encoded by the Windows
// Imaging Component.
#pragma once

#include <cstdio>

#include "platform/win32.h"

struct Picture;

// A white picture of width x height pixels; nullptr when its memory cannot be had.
Picture* CreatePicture(int width, int height);
// The device context that draws on the picture, with a fresh one's defaults (position (0, 0),
// black text on an opaque white background, the system font).
HDC PictureDC(Picture* picture);
// Writes the picture to out as PNG. False, with an errno value in *error (that of the write
// that failed; ENOMEM when memory ran out; EIO when the encoder failed), when the PNG could
// not be written whole.
bool WritePicturePng(Picture* picture, std::FILE* out, int* error);
void DestroyPicture(Picture* picture);
