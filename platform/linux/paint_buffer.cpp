// The paint buffer of each window and the screen's scale. A window keeps the part of its client
// area that the screen can show in an image of its own, which the paint draws on and EndPaint
// puts on the screen. On a screen of twice the usual density or more, every pixel the program
// draws is shown as N x N pixels of the screen, as Windows shows a program that does not know
// the screen's scale; the program sees sizes and positions in its own pixels throughout.
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <cairo-xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/linux/text_font.h"
#include "platform/linux/window_record.h"
#include "platform/linux/x11_display.h"

namespace {

constexpr double kUsualDpi = 96;
constexpr int kMaxScale = 8;

}  // namespace

int ScreenScale() {
  static const int scale = [] {
    if (const char* forced = std::getenv("TRACKCHART_SCALE")) {
      bool whole = forced[0] >= '1' && forced[0] <= '0' + kMaxScale && forced[1] == '\0';
      if (whole) return forced[0] - '0';
      std::fprintf(stderr,
                   "trackchart: TRACKCHART_SCALE=\"%s\" is not a whole number from 1 to %d: "
                   "the scale is 1\n",
                   forced, kMaxScale);
      return 1;
    }
    double dpi = kUsualDpi;
    if (const char* resources = XResourceManagerString(WindowDisplay())) {
      XrmInitialize();
      XrmDatabase database = XrmGetStringDatabase(resources);
      char* type = nullptr;
      XrmValue value{};
      if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
        dpi = std::atof(value.addr);
      }
      XrmDestroyDatabase(database);
    }
    long n = std::lround(dpi / kUsualDpi);
    return n >= 2 ? static_cast<int>(std::min<long>(n, kMaxScale)) : 1;
  }();
  return scale;
}

int Logical(int screenPixels) {
  int scale = ScreenScale();
  return screenPixels >= 0 ? screenPixels / scale : -((-screenPixels + scale - 1) / scale);
}

namespace {

// The part of the client area that the screen can show: from its top left corner, at most the
// screen's size in the program's pixels. Only that much is kept and painted; the chart is drawn
// into it with the coordinates of the whole client area, so its pixels are those of a picture
// of the whole.
int VisibleSide(int side, int screenSide) {
  const int scale = ScreenScale();
  return std::max(1, std::min(side, (screenSide + scale - 1) / scale));
}

}  // namespace

void ResizeBuffers(WindowRecord* window) {
  delete window->backBuffer;
  Display* display = WindowDisplay();
  const int screen = DefaultScreen(display);
  const int width = VisibleSide(window->width, DisplayWidth(display, screen));
  const int height = VisibleSide(window->height, DisplayHeight(display, screen));
  window->backBuffer = new RasterTarget(width, height);
  // An image too large for the memory leaves the window blank until a size fits: said once for
  // each size that does not.
  static int failedWidth = 0;
  static int failedHeight = 0;
  if (window->backBuffer->valid()) {
    failedWidth = 0;
    failedHeight = 0;
  } else if (width != failedWidth || height != failedHeight) {
    failedWidth = width;
    failedHeight = height;
    std::fprintf(stderr,
                 "trackchart: cannot allocate the window's image of %dx%d pixels: it stays "
                 "blank until the window is made smaller\n",
                 width, height);
  }
  window->paintDC.target = window->backBuffer;
  if (window->windowSurface != nullptr) {
    cairo_xlib_surface_set_size(window->windowSurface, std::max(window->screenWidth, 1),
                                std::max(window->screenHeight, 1));
  }
}

Canvas& PaintCanvas(HDC dc) {
  return *dc->target;
}

HDC BeginPaint(HWND handle, PAINTSTRUCT* paint) {
  WindowRecord* window = RecordOf(handle);
  if (window == nullptr || paint == nullptr) return nullptr;
  *paint = PAINTSTRUCT{};
  HDC dc = &window->paintDC;
  dc->target->ResetState();
  bool erase = window->needsErase;
  window->needsPaint = false;
  window->needsErase = false;
  paint->hdc = dc;
  paint->fErase = erase && Send(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
  // The erase message may have resized or destroyed the window.
  if ((window = RecordOf(handle)) == nullptr) return nullptr;
  paint->hdc = &window->paintDC;
  paint->rcPaint = RECT{0, 0, window->width, window->height};
  return paint->hdc;
}

BOOL EndPaint(HWND handle, const PAINTSTRUCT*) {
  WindowRecord* window = RecordOf(handle);
  if (window == nullptr) return FALSE;
  // A chart without its texts is said once: the window has no other way to tell.
  static bool textFailureSaid = false;
  if (!textFailureSaid && !TextDrawingFailure().empty()) {
    textFailureSaid = true;
    std::fprintf(stderr, "trackchart: cannot draw the texts (%s): the chart shows without them\n",
                 TextDrawingFailure().c_str());
  }
  VanishingWindowRequests onWindow(WindowDisplay());
  cairo_t* cr = cairo_create(window->windowSurface);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  int scale = ScreenScale();
  if (scale > 1) {
    // Screen pixels beyond a whole number of the program's pixels stay white.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
  }
  cairo_surface_t* kept = window->backBuffer->surface();
  cairo_set_source_surface(cr, kept, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  // The part the screen can show; the rest of the window keeps its white background.
  cairo_rectangle(cr, 0, 0, std::min(window->width, cairo_image_surface_get_width(kept)),
                  std::min(window->height, cairo_image_surface_get_height(kept)));
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(window->windowSurface);
  XFlush(WindowDisplay());
  return TRUE;
}
