// GbkMessageBox: a small modal window with the caption as its title, the text and an OK button;
// GbkMessageBoxWithDetail: the same, with more lines in UTF-8 under the text, drawn in the
// face WenQuanYi Zen Hei, whose glyphs cover Latin and Chinese names alike.
// Return, Escape, space, a click on OK or the close button dismiss it. The box has a display
// connection of its own: events for the chart windows wait in theirs until it is gone. It is
// drawn once into an image of our own and put on the window at every exposure, so that nothing
// of the box outlives it on the connection it closes. Without
// a display the caption and the text go to standard error, and the box counts as dismissed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/cairo/text_font.h"
#include "platform/linux/x11/x11_display.h"
#include "platform/win32.h"

namespace {

constexpr int kPadding = 24;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 28;
constexpr int kMinWidth = 240;
constexpr int kIconSize = 32;
constexpr double kDetailFontSize = 13;
constexpr int kDetailLineHeight = 18;
constexpr int kDetailGap = 8;  // between the text's cells and the detail's first line

struct BoxLayout {
  int width;
  int height;
  int textX;
  int textY;
  int buttonX;
  int buttonY;
  bool icon;
};

// The detail's lines, split at line feeds.
std::vector<std::string> LinesOf(const char* utf8) {
  std::vector<std::string> lines;
  if (utf8 == nullptr || utf8[0] == '\0') return lines;
  std::string rest = utf8;
  for (std::size_t end; (end = rest.find('\n')) != std::string::npos; rest.erase(0, end + 1)) {
    lines.push_back(rest.substr(0, end));
  }
  lines.push_back(rest);
  return lines;
}

void UseDetailFace(cairo_t* cr) {
  // A face with the Chinese characters as well as the Latin ones (the package brings it); without
  // it, fontconfig gives the nearest it has.
  cairo_select_font_face(cr, "WenQuanYi Zen Hei", CAIRO_FONT_SLANT_NORMAL,
                         CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, kDetailFontSize);
}

// The width of the widest detail line.
int DetailWidth(const std::vector<std::string>& lines) {
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  UseDetailFace(cr);
  double widest = 0;
  for (const std::string& line : lines) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, line.c_str(), &extents);
    widest = std::max(widest, extents.x_advance);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  return static_cast<int>(std::ceil(widest));
}

void DrawBox(cairo_surface_t* surface, const BoxLayout& box, const char* gbk,
             const std::vector<std::string>& detail) {
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  if (box.icon) {  // a red disc for an error
    cairo_set_source_rgb(cr, 0.85, 0.1, 0.1);
    cairo_arc(cr, kPadding + kIconSize / 2.0, kPadding + kIconSize / 2.0 - 8, kIconSize / 2.0, 0,
              2 * M_PI);
    cairo_fill(cr);
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  DrawCellText(cr, box.textX, box.textY, gbk, std::strlen(gbk));
  UseDetailFace(cr);
  for (std::size_t i = 0; i < detail.size(); ++i) {
    cairo_move_to(cr, box.textX,
                  box.textY + kCellHeight + kDetailGap + static_cast<int>(i) * kDetailLineHeight +
                      kDetailFontSize);
    cairo_show_text(cr, detail[i].c_str());
  }
  cairo_set_source_rgb(cr, 0.92, 0.92, 0.92);
  cairo_rectangle(cr, box.buttonX, box.buttonY, kButtonWidth, kButtonHeight);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.2, 0.4, 0.8);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  DrawCellText(cr, box.buttonX + (kButtonWidth - CellTextWidth("OK", 2)) / 2,
               box.buttonY + (kButtonHeight - kCellHeight) / 2, "OK", 2);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
}

// Puts the picture (of the window's size) on the window, through cairo, which converts its
// pixels to whatever visual the screen has by default.
void ShowPicture(Display* display, Window window, cairo_surface_t* picture) {
  int screen = DefaultScreen(display);
  int width = cairo_image_surface_get_width(picture);
  int height = cairo_image_surface_get_height(picture);
  VanishingWindowRequests onBox(display);
  cairo_surface_t* surface =
      cairo_xlib_surface_create(display, window, DefaultVisual(display, screen), width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  XFlush(display);
}

bool InButton(const BoxLayout& box, int x, int y) {
  return x >= box.buttonX && x < box.buttonX + kButtonWidth && y >= box.buttonY &&
         y < box.buttonY + kButtonHeight;
}

std::string FromGbk(LPCSTR text) {
  return text != nullptr ? GbkToUtf8(text, std::strlen(text)) : std::string();
}

}  // namespace

int GbkMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  return GbkMessageBoxWithDetail(owner, text, "", caption, type);
}

int GbkMessageBoxWithDetail(HWND, LPCSTR text, const char* utf8Detail, LPCSTR caption, UINT type) {
  std::string utf8 = FromGbk(text);
  const std::vector<std::string> detail = LinesOf(utf8Detail);
  Display* display = OpenDisplay();
  if (display == nullptr) {
    std::fprintf(stderr, "%s: %s\n", FromGbk(caption).c_str(), utf8.c_str());
    for (const std::string& line : detail) std::fprintf(stderr, "%s\n", line.c_str());
    return IDOK;
  }
  int screen = DefaultScreen(display);

  BoxLayout box{};
  box.icon = (type & 0xF0) == MB_ICONERROR;
  box.textX = kPadding + (box.icon ? kIconSize + 12 : 0);
  box.textY = kPadding;
  const char* gbk = text != nullptr ? text : "";
  const int textWidth = std::max(CellTextWidth(gbk, std::strlen(gbk)), DetailWidth(detail));
  const int detailHeight =
      detail.empty() ? 0 : kDetailGap + static_cast<int>(detail.size()) * kDetailLineHeight;
  // No wider than the screen: a very long name is cut at the box's edge.
  box.width = std::min(std::max(kMinWidth, box.textX + textWidth + kPadding),
                       std::max(kMinWidth, DisplayWidth(display, screen) - 2 * kPadding));
  box.height = kPadding + 20 + detailHeight + kPadding + kButtonHeight + 16;
  box.buttonX = (box.width - kButtonWidth) / 2;
  box.buttonY = box.height - 16 - kButtonHeight;

  Window window = CreateTopLevelWindow(
      display, {(DisplayWidth(display, screen) - box.width) / 2,
                (DisplayHeight(display, screen) - box.height) / 2, box.width, box.height,
                ExposureMask | KeyPressMask | ButtonReleaseMask | StructureNotifyMask,
                FromGbk(caption), "MessageBox", true, true});
  XMapRaised(display, window);

  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, box.width, box.height);
  DrawBox(picture, box, gbk, detail);
  bool done = false;
  bool gone = false;  // another client destroyed the box: it ends as if dismissed
  while (!done) {
    XEvent event;
    XNextEvent(display, &event);
    switch (event.type) {
      case MapNotify: {
        VanishingWindowRequests onBox(display);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        break;
      }
      case Expose:
        if (event.xexpose.count == 0) ShowPicture(display, window, picture);
        break;
      case KeyPress: {
        KeySym key = XLookupKeysym(&event.xkey, 0);
        done = key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space;
        break;
      }
      case ButtonRelease:
        done = event.xbutton.button == Button1 && InButton(box, event.xbutton.x, event.xbutton.y);
        break;
      case ClientMessage:
        done = IsDeleteWindow(event.xclient);
        break;
      case DestroyNotify:
        gone = event.xdestroywindow.window == window;
        done = gone;
        break;
      default:
        break;
    }
    XFlush(display);
  }
  cairo_surface_destroy(picture);
  // A box that is gone is not destroyed again; what was still under way for it meets no window
  // and fails as a window that is gone does, quietly.
  {
    VanishingWindowRequests onBox(display, gone);
    if (!gone) XDestroyWindow(display, window);
    XSync(display, False);  // its errors arrive while the scope is open
  }
  CloseDisplay(display);
  return IDOK;
}
