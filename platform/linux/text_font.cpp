#include "platform/linux/text_font.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kPreferredFamily[] = "WenQuanYi Micro Hei";
// The Debian package of the preferred font, named when no font can draw the captions.
constexpr char kPreferredFontPackage[] = "fonts-wqy-microhei";
// A character of every caption (速, "speed"): a font without it cannot draw them.
constexpr FcChar32 kCaptionCharacter = 0x901F;
constexpr std::size_t kMinChunk = 4;  // room for any character of the basic plane
constexpr std::size_t kDefaultChunk = 256;

std::string matchedFamily = "sans-serif";

// The GBK decoder, opened once; (iconv_t)-1, said once on standard error, when the C library
// has no GBK conversion.
iconv_t GbkDecoder() {
  static iconv_t decoder = [] {
    iconv_t opened = iconv_open("UTF-8", "GBK");
    if (opened == reinterpret_cast<iconv_t>(-1)) {
      std::fprintf(stderr,
                   "%s: cannot decode the GBK captions (iconv_open: %s), they show as '?'; "
                   "install the C library's character set modules (package libc6)\n",
                   program_invocation_short_name, std::strerror(errno));
    }
    return opened;
  }();
  return decoder;
}

// Without a decoder: ASCII as it is, one '?' for every other character.
std::string AsciiOfGbk(const char* gbk, std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(gbk[i]);
    text += c < 0x80 ? static_cast<char>(c) : '?';
    if (c >= 0x81 && c != 0xFF && i + 1 < length) ++i;  // a lead byte and its trail byte
  }
  return text;
}

}  // namespace

std::string GbkToUtf8(const char* gbk, std::size_t length) {
  return GbkToUtf8(gbk, length, kDefaultChunk);
}

std::string GbkToUtf8(const char* gbk, std::size_t length, std::size_t chunkSize) {
  iconv_t decoder = GbkDecoder();
  if (decoder == reinterpret_cast<iconv_t>(-1)) return AsciiOfGbk(gbk, length);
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
    FcCharSet* characters = nullptr;
    if (match == nullptr ||
        FcPatternGetCharSet(match, FC_CHARSET, 0, &characters) != FcResultMatch ||
        !FcCharSetHasChar(characters, kCaptionCharacter)) {
      std::fprintf(stderr,
                   "%s: no font with Chinese characters, the captions cannot be drawn; install "
                   "%s\n",
                   program_invocation_short_name, kPreferredFontPackage);
    }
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
