#include "platform/linux/text_font.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <iconv.h>

#include <cerrno>

namespace {

constexpr char kPreferredFamily[] = "WenQuanYi Micro Hei";
constexpr std::size_t kMinChunk = 4;  // room for any character of the basic plane
constexpr std::size_t kDefaultChunk = 256;

std::string matchedFamily = "sans-serif";

}  // namespace

std::string GbkToUtf8(const char* gbk, std::size_t length) {
  return GbkToUtf8(gbk, length, kDefaultChunk);
}

std::string GbkToUtf8(const char* gbk, std::size_t length, std::size_t chunkSize) {
  static iconv_t decoder = iconv_open("UTF-8", "GBK");
  std::string utf8;
  std::string chunk(chunkSize < kMinChunk ? kMinChunk : chunkSize, '\0');
  iconv(decoder, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(gbk);
  std::size_t left = length;
  while (left > 0) {
    char* out = chunk.data();
    std::size_t room = chunk.size();
    bool converted = iconv(decoder, &in, &left, &out, &room) != static_cast<std::size_t>(-1);
    int error = errno;
    utf8.append(chunk.data(), static_cast<std::size_t>(out - chunk.data()));
    if (converted) break;
    if (error == E2BIG) continue;  // the chunk is full: on with an empty one
    // An invalid or cut sequence: one '?' for its first byte, then on after it.
    utf8 += '?';
    ++in;
    --left;
    iconv(decoder, nullptr, nullptr, nullptr, nullptr);
  }
  return utf8;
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
    if (match == nullptr) {
      return cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL,
                                        CAIRO_FONT_WEIGHT_NORMAL);
    }
    FcChar8* family = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch) {
      matchedFamily = reinterpret_cast<const char*>(family);
    }
    cairo_font_face_t* created = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    return created;
  }();
  return face;
}

const char* ChartFontFamily() {
  ChartFontFace();
  return matchedFamily.c_str();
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

TextExtent MeasureText(const std::string& utf8) {
  static cairo_t* cr = [] {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* created = cairo_create(surface);
    cairo_surface_destroy(surface);  // the context keeps it
    UseChartFont(created);
    return created;
  }();
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  cairo_text_extents_t text;
  cairo_text_extents(cr, utf8.c_str(), &text);
  return {text.x_advance, font.ascent, font.ascent + font.descent};
}
