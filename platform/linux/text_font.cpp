#include "platform/linux/text_font.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr char kCellFontFamily[] = "Unifont";
// The Debian package of the cell font, named when it is missing.
constexpr char kCellFontPackage[] = "fonts-unifont";
// A character of every caption (速, "speed"): a font without it cannot draw them.
constexpr FcChar32 kCaptionCharacter = 0x901F;
constexpr std::size_t kMinChunk = 4;  // room for any character of the basic plane
constexpr std::size_t kDefaultChunk = 256;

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
    if (IsGbkLeadByte(c) && i + 1 < length) ++i;  // and its trail byte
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

namespace {

// fontconfig's best match for the pattern text at the cell height, when it has the captions'
// characters; nullptr otherwise.
FcPattern* MatchWithCaptions(const char* text) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(text));
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, kCellHeight);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  FcCharSet* characters = nullptr;
  if (match != nullptr &&
      (FcPatternGetCharSet(match, FC_CHARSET, 0, &characters) != FcResultMatch ||
       !FcCharSetHasChar(characters, kCaptionCharacter))) {
    FcPatternDestroy(match);
    match = nullptr;
  }
  return match;
}

std::string FamilyOf(FcPattern* match) {
  FcChar8* family = nullptr;
  if (FcPatternGetString(match, FC_FAMILY, 0, &family) != FcResultMatch) return "";
  return reinterpret_cast<const char*>(family);
}

// The face of every text, chosen once: GNU Unifont, else any font with the captions'
// characters, else whatever fontconfig has. What is missing is said once on standard error.
cairo_font_face_t* CellFontFace() {
  static cairo_font_face_t* face = [] {
    FcInit();
    FcPattern* match = MatchWithCaptions(kCellFontFamily);
    if (match != nullptr && FamilyOf(match) != kCellFontFamily) {
      FcPatternDestroy(match);
      match = nullptr;
    }
    if (match == nullptr) {
      match = MatchWithCaptions(":lang=zh-cn");
      if (match != nullptr) {
        std::fprintf(stderr,
                     "%s: %s is not installed, the captions are drawn with %s in its cells; "
                     "install %s\n",
                     program_invocation_short_name, kCellFontFamily, FamilyOf(match).c_str(),
                     kCellFontPackage);
      } else {
        std::fprintf(stderr,
                     "%s: no font with Chinese characters, the captions cannot be drawn; "
                     "install %s\n",
                     program_invocation_short_name, kCellFontPackage);
      }
    }
    if (match == nullptr) {
      return cairo_toy_font_face_create("monospace", CAIRO_FONT_SLANT_NORMAL,
                                        CAIRO_FONT_WEIGHT_NORMAL);
    }
    cairo_font_face_t* created = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    return created;
  }();
  return face;
}

// The cell font at the cell height, crisp: no anti-aliasing, the outlines as they are.
cairo_scaled_font_t* CellFont() {
  static cairo_scaled_font_t* font = [] {
    cairo_matrix_t size;
    cairo_matrix_t identity;
    cairo_matrix_init_scale(&size, kCellHeight, kCellHeight);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_scaled_font_t* created =
        cairo_scaled_font_create(CellFontFace(), &size, &identity, options);
    cairo_font_options_destroy(options);
    return created;
  }();
  return font;
}

// The glyph of one character (its UTF-8), or of '?' when the font has none for it.
unsigned long GlyphOf(const std::string& utf8) {
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  cairo_status_t status =
      cairo_scaled_font_text_to_glyphs(CellFont(), 0, 0, utf8.data(), static_cast<int>(utf8.size()),
                                       &glyphs, &count, nullptr, nullptr, nullptr);
  unsigned long index = status == CAIRO_STATUS_SUCCESS && count > 0 ? glyphs[0].index : 0;
  cairo_glyph_free(glyphs);
  return index;
}

}  // namespace

void DrawCellText(cairo_t* cr, double x, double y, const char* gbk, std::size_t length) {
  std::vector<cairo_glyph_t> glyphs;
  double cellX = x;
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(gbk[i]);
    bool pair = IsGbkLeadByte(c) && i + 1 < length;
    std::size_t bytes = pair ? 2 : 1;
    if (c >= 0x20 && c != 0x7F) {  // control characters leave their cell empty
      std::string utf8 = GbkToUtf8(gbk + i, bytes);
      if (utf8.size() > 1 && utf8[0] == '?') utf8 = "?";  // a pair that is no character
      glyphs.push_back({GlyphOf(utf8), cellX, y + kCellBaseline});
    }
    cellX += pair ? kFullCellWidth : kHalfCellWidth;
    i += bytes - 1;
  }
  cairo_save(cr);
  cairo_rectangle(cr, x, y, cellX - x, kCellHeight);
  cairo_clip(cr);
  cairo_set_scaled_font(cr, CellFont());
  cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  cairo_restore(cr);
}
