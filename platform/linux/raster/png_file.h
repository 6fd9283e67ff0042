// Writes an image as a PNG with libpng: with a palette when the image has 256 colours or fewer
// (2 bits a pixel up to 4 colours: a chart has three), otherwise as 8-bit RGB.
#pragma once

#include "platform/linux/raster/raster_target.h"

#include <cstdio>

// Writes image (0x..RRGGBB pixels) to out. False, with the errno of the write that failed in
// *error (ENOMEM when memory ran out), when the PNG could not be written whole.
bool WritePng(const RasterPixels& image, std::FILE* out, int* error);
