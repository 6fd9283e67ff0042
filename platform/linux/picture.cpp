/*
 * Pairs an in-memory image with a device context that draws into it: callers create the picture,
 * draw through its context, write the PNG, then destroy both together.
 */
#include "platform/picture.h"

#include <new>

#include "platform/linux/png_file.h"
#include "platform/linux/raster_target.h"

struct Picture {
  // The target starts white.
  Picture(int width, int height) : target(width, height), dc(CreateDrawTargetDC(&target)) {}
  ~Picture() { DeleteDrawTargetDC(dc); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // Declared before dc, so that it is built before dc takes its address and outlives it.
  RasterTarget target;
  HDC dc;
};

Picture* CreatePicture(int width, int height) {
  Picture* picture = new (std::nothrow) Picture(width, height);
  if (picture != nullptr && !picture->target.valid()) {
    delete picture;
    return nullptr;
  }
  return picture;
}

HDC PictureDC(Picture* picture) {
  return picture->dc;
}

bool WritePicturePng(Picture* picture, std::FILE* out, int* error) {
  return WritePng(picture->target.surface(), out, error);
}

void DestroyPicture(Picture* picture) {
  delete picture;
}
