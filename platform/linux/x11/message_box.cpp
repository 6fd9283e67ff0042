// GbkMessageBox: a small modal window with the caption as its title, the text and an OK button;
// GbkMessageBoxWithDetail: the same, with more lines in UTF-8 under the text, drawn in the
// face WenQuanYi Zen Hei, whose glyphs cover Latin and Chinese names alike, and what it lacks
// (emoji) in an emoji face where one is installed. The box fits the screen's work area: lines
// beyond what it holds are summed up as "and N more".
// Return, Escape, space, a click on OK or the close button dismiss it. The box has a display
// connection of its own: events for the chart windows wait in theirs until it is gone, but for
// drags, which are refused at once. It is drawn once into an image of our own and put on the
// window at every exposure, so that nothing of the box outlives it on the connection it closes.
// Without a display the caption and the text go to standard error, and the box counts as
// dismissed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/raster/text_font.h"
#include "platform/linux/x11/x11_display.h"
#include "platform/linux/x11/xdnd.h"
#include "platform/win32.h"

namespace {

constexpr int kPadding = 24;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 28;
constexpr int kMinWidth = 240;
constexpr int kIconSize = 32;
constexpr double kDetailFontSize = 13;
constexpr int kDetailLineHeight = 18;
constexpr int kDetailGap = 8;   // between the text's cells and the detail's first line
constexpr int kFrameRoom = 48;  // what the box leaves of the work area's height for its frame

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

// The faces of the detail: WenQuanYi Zen Hei (the package brings it; without it fontconfig gives
// the nearest it has), then faces for what it lacks, emoji above all, where they are installed.
constexpr const char* kDetailFamilies[] = {"WenQuanYi Zen Hei", "Noto Color Emoji", "Symbola"};
constexpr int kDetailFaces = sizeof kDetailFamilies / sizeof kDetailFamilies[0];

struct DetailFaces {
  cairo_scaled_font_t* fonts[kDetailFaces];
};

DetailFaces LoadDetailFaces() {
  DetailFaces faces{};
  cairo_matrix_t size;
  cairo_matrix_t identity;
  cairo_matrix_init_scale(&size, kDetailFontSize, kDetailFontSize);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  for (int i = 0; i < kDetailFaces; ++i) {
    cairo_font_face_t* face = cairo_toy_font_face_create(
        kDetailFamilies[i], CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    faces.fonts[i] = cairo_scaled_font_create(face, &size, &identity, options);
    cairo_font_face_destroy(face);
  }
  cairo_font_options_destroy(options);
  return faces;
}

void FreeDetailFaces(DetailFaces& faces) {
  for (cairo_scaled_font_t* font : faces.fonts) cairo_scaled_font_destroy(font);
}

// Whether the font has a glyph of its own for the character (UTF-8).
bool HasGlyph(cairo_scaled_font_t* font, const char* character, int length) {
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  const bool has =
      cairo_scaled_font_text_to_glyphs(font, 0, 0, character, length, &glyphs, &count, nullptr,
                                       nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
      count == 1 && glyphs[0].index != 0;
  cairo_glyph_free(glyphs);
  return has;
}

// A piece of a line drawn in one face.
struct DetailRun {
  int face;
  std::string text;
};

// The line cut into pieces, each character in the first face that has it (the first face where
// none has it); what joins a character to the one before (the zero-width joiner, skin tones)
// goes with it, and variation selectors are left out.
std::vector<DetailRun> RunsOf(const DetailFaces& faces, const std::string& line) {
  std::vector<DetailRun> runs;
  for (std::size_t at = 0; at < line.size();) {
    const unsigned char lead = static_cast<unsigned char>(line[at]);
    std::size_t length = lead < 0x80    ? 1
                         : lead >= 0xF0 ? 4
                         : lead >= 0xE0 ? 3
                         : lead >= 0xC0 ? 2
                                        : 1;
    length = std::min(length, line.size() - at);
    const std::string character = line.substr(at, length);
    at += length;
    unsigned int code = lead;
    if (length > 1) {
      code = lead & (0x7F >> length);
      for (std::size_t i = 1; i < length; ++i) code = code << 6 | (character[i] & 0x3F);
    }
    // A variation selector only chooses how the character before it looks: without a shaper
    // it would take room of its own.
    if (code >= 0xFE00 && code <= 0xFE0F) continue;
    const bool joins = code == 0x200D || (code >= 0x1F3FB && code <= 0x1F3FF);
    int face = 0;
    if (joins && !runs.empty()) {
      face = runs.back().face;
    } else if (lead >= 0x80 &&
               !HasGlyph(faces.fonts[0], character.data(), static_cast<int>(length))) {
      for (int i = 1; i < kDetailFaces; ++i) {
        if (HasGlyph(faces.fonts[i], character.data(), static_cast<int>(length))) {
          face = i;
          break;
        }
      }
    }
    if (runs.empty() || runs.back().face != face) runs.push_back({face, ""});
    runs.back().text += character;
  }
  return runs;
}

// The width of the widest detail line.
int DetailWidth(const DetailFaces& faces, const std::vector<std::string>& lines) {
  double widest = 0;
  for (const std::string& line : lines) {
    double width = 0;
    for (const DetailRun& run : RunsOf(faces, line)) {
      cairo_text_extents_t extents;
      cairo_scaled_font_text_extents(faces.fonts[run.face], run.text.c_str(), &extents);
      width += extents.x_advance;
    }
    widest = std::max(widest, width);
  }
  return static_cast<int>(std::ceil(widest));
}

// Draws the box; false, with cairo's words in *failure, when what it drew failed.
bool DrawBox(cairo_surface_t* surface, const BoxLayout& box, const char* gbk,
             const DetailFaces& faces, const std::vector<std::string>& detail,
             std::string* failure) {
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
  for (std::size_t i = 0; i < detail.size(); ++i) {
    cairo_move_to(cr, box.textX,
                  box.textY + kCellHeight + kDetailGap + static_cast<int>(i) * kDetailLineHeight +
                      kDetailFontSize);
    for (const DetailRun& run : RunsOf(faces, detail[i])) {
      cairo_set_scaled_font(cr, faces.fonts[run.face]);
      cairo_show_text(cr, run.text.c_str());  // on from where the run before ended
    }
  }
  cairo_set_source_rgb(cr, 0.92, 0.92, 0.92);
  cairo_rectangle(cr, box.buttonX, box.buttonY, kButtonWidth, kButtonHeight);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.2, 0.4, 0.8);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  const cairo_status_t drawn = cairo_status(cr);
  cairo_destroy(cr);
  // The caption and OK in their cells, as the chart's texts, black on what lies under them.
  cairo_surface_flush(surface);
  const RasterPixels pixels{reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface)),
                            cairo_image_surface_get_stride(surface) / 4,
                            cairo_image_surface_get_width(surface),
                            cairo_image_surface_get_height(surface)};
  const std::uint32_t black = RasterColour(0);
  DrawCellText(pixels, box.textX, box.textY, gbk, std::strlen(gbk), black);
  DrawCellText(pixels, box.buttonX + (kButtonWidth - CellTextWidth("OK", 2)) / 2,
               box.buttonY + (kButtonHeight - kCellHeight) / 2, "OK", 2, black);
  cairo_surface_mark_dirty(surface);
  *failure = TextDrawingFailure();
  if (failure->empty() && drawn != CAIRO_STATUS_SUCCESS) *failure = cairo_status_to_string(drawn);
  return failure->empty();
}

// The detail as the box shows it within height pixels of lines: what does not fit is summed up
// on the last line that does.
std::vector<std::string> FittedDetail(std::vector<std::string> lines, int height) {
  const std::size_t fits = static_cast<std::size_t>(std::max(1, height / kDetailLineHeight));
  if (lines.size() <= fits) return lines;
  const std::size_t kept = fits - 1;
  const std::size_t more = lines.size() - kept;
  lines.resize(kept);
  lines.push_back("and " + std::to_string(more) + " more");
  return lines;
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
  std::vector<std::string> detail = LinesOf(utf8Detail);
  Display* display = OpenDisplay();
  if (display == nullptr) {
    std::fprintf(stderr, "%s: %s\n", FromGbk(caption).c_str(), utf8.c_str());
    for (const std::string& line : detail) std::fprintf(stderr, "%s\n", line.c_str());
    return IDOK;
  }
  const ScreenArea work = WorkArea(display);

  BoxLayout box{};
  box.icon = (type & 0xF0) == MB_ICONERROR;
  box.textX = kPadding + (box.icon ? kIconSize + 12 : 0);
  box.textY = kPadding;
  const char* gbk = text != nullptr ? text : "";
  // No higher than the work area, with room for the window manager's frame: the lines beyond
  // are summed up.
  const int frame = kPadding + 20 + kPadding + kButtonHeight + 16;
  if (!detail.empty()) {
    detail = FittedDetail(std::move(detail), work.height - kFrameRoom - frame - kDetailGap);
  }
  DetailFaces faces = LoadDetailFaces();
  const int textWidth = std::max(CellTextWidth(gbk, std::strlen(gbk)), DetailWidth(faces, detail));
  const int detailHeight =
      detail.empty() ? 0 : kDetailGap + static_cast<int>(detail.size()) * kDetailLineHeight;
  // No wider than the work area: a very long name is cut at the box's edge.
  box.width = std::min(std::max(kMinWidth, box.textX + textWidth + kPadding),
                       std::max(kMinWidth, work.width - 2 * kPadding));
  box.height = frame + detailHeight;
  box.buttonX = (box.width - kButtonWidth) / 2;
  box.buttonY = box.height - 16 - kButtonHeight;

  Window window = CreateTopLevelWindow(
      display, {work.x + std::max(0, (work.width - box.width) / 2),
                work.y + std::max(0, (work.height - box.height) / 2), box.width, box.height,
                ExposureMask | KeyPressMask | ButtonReleaseMask | StructureNotifyMask,
                FromGbk(caption), "MessageBox", true, true});
  XMapRaised(display, window);

  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, box.width, box.height);
  // What fails to draw is the box's: said as such, and not left for the window's next paint.
  ForgetTextDrawingFailure();
  std::string failure;
  if (!DrawBox(picture, box, gbk, faces, detail, &failure)) {
    std::fprintf(stderr, "trackchart: cannot draw the texts of the message box (%s): %s\n",
                 failure.c_str(), utf8.c_str());
  }
  ForgetTextDrawingFailure();
  FreeDetailFaces(faces);
  // Drags over the chart windows are answered while the box is up: refused.
  Display* const windows = OpenedWindowDisplay();
  bool done = false;
  bool gone = false;  // another client destroyed the box: it ends as if dismissed
  while (!done) {
    if (windows != nullptr) RefuseWaitingDrops(windows);
    if (XPending(display) == 0) {
      pollfd ready[2] = {{ConnectionNumber(display), POLLIN, 0},
                         {windows != nullptr ? ConnectionNumber(windows) : -1, POLLIN, 0}};
      poll(ready, 2, -1);
      continue;
    }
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
