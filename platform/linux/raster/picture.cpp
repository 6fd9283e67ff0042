/*
 * Holds an image in memory from creation through drawing to PNG export, forwarding the work to
 * RasterTarget and the text code.
 */
#include "platform/picture.h"

#include <new>

#include "platform/linux/raster/png_file.h"
#include "platform/linux/raster/raster_target.h"
#include "platform/linux/raster/text_font.h"

struct Picture {
  // The target starts black, as a new image does: the client area is painted white first.
  Picture(int width, int height) : target(width, height) {}

  RasterTarget target;
};

Picture* CreatePicture(int width, int height) {
  // Clears only this thread's glyph failure; a face that failed to load stays reported.
  ForgetTextDrawingFailure();
  Picture* picture = new (std::nothrow) Picture(width, height);
  // A failed pixel allocation also ends as nullptr.
  if (picture != nullptr && !picture->target.valid()) {
    delete picture;
    return nullptr;
  }
  return picture;
}

Canvas& PictureCanvas(Picture* picture) {
  return picture->target;
}

bool WritePicturePng(Picture* picture, std::FILE* out, int* error) {
  return WritePng(picture->target.pixels(), out, error);
}

// Call it on the thread that drew: glyph failures are kept per thread.
std::string PictureTextFailure() {
  return TextDrawingFailure();
}

void LoadPictureTexts() {
  LoadTextFaces();
}

void DestroyPicture(Picture* picture) {
  delete picture;
}
