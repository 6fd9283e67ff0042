#include "platform/linux/text_font.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr char kPreferredFamily[] = "WenQuanYi Micro Hei";

char matchedFamily[256] = "sans-serif";

}  // namespace

std::size_t DecodeGbk(const char* gbk, std::size_t length, char* utf8, std::size_t capacity) {
  static iconv_t decoder = iconv_open("UTF-8", "GBK");
  if (capacity == 0) return 0;
  char* out = utf8;
  std::size_t room = capacity - 1;
  if (decoder == reinterpret_cast<iconv_t>(-1)) {
    // No converter: keep the ASCII bytes.
    for (std::size_t i = 0; i < length && room > 0; ++i, --room) {
      *out++ = static_cast<unsigned char>(gbk[i]) < 0x80 ? gbk[i] : '?';
    }
    *out = '\0';
    return static_cast<std::size_t>(out - utf8);
  }
  iconv(decoder, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(gbk);
  std::size_t left = length;
  while (left > 0 && room > 0) {
    if (iconv(decoder, &in, &left, &out, &room) != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) break;
    // An invalid or cut sequence: show one '?' for its first byte and go on.
    *out++ = '?';
    --room;
    ++in;
    --left;
    iconv(decoder, nullptr, nullptr, nullptr, nullptr);
  }
  *out = '\0';
  return static_cast<std::size_t>(out - utf8);
}

cairo_font_face_t* ChartFontFace() {
  static cairo_font_face_t* face = [] {
    FcInit();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kPreferredFamily));
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, kFontPixelSize);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
      return cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL,
                                        CAIRO_FONT_WEIGHT_NORMAL);
    FcChar8* family = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch) {
      std::strncpy(matchedFamily, reinterpret_cast<const char*>(family), sizeof matchedFamily - 1);
    }
    cairo_font_face_t* created = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    return created;
  }();
  return face;
}

const char* ChartFontFamily() {
  ChartFontFace();
  return matchedFamily;
}

void UseChartFont(cairo_t* cr) {
  cairo_set_font_face(cr, ChartFontFace());
  cairo_set_font_size(cr, kFontPixelSize);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}
