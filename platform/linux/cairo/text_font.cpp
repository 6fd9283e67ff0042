#include "platform/linux/cairo/text_font.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/notes.h"

namespace {

// A character of every caption (速, "speed"): a font without it cannot draw them.
constexpr FcChar32 kCaptionCharacter = 0x901F;

// A face of the texts, and the baseline of its glyphs in a cell. A glyph stands at its cell's
// left edge, unless its ink would then reach past the cell's right edge: it is moved left just
// enough to end inside, so that Unifont's half-width glyphs, which ink at most 7 of the 8
// columns of their box, the first one left empty, all fit the 7-pixel cell.
struct CellFace {
  const char* family;
  const char* file;     // where its package puts it
  const char* package;  // the Debian package that brings it
  const char* draws;    // what it draws, for the message when it is missing
  double pixelSize;
  double baseline;  // from the cell's top
};

constexpr CellFace kSingleByteFace = {
    "Unifont",       "/usr/share/fonts/opentype/unifont/unifont.otf",
    "fonts-unifont", "single-byte characters",
    kCellHeight,     kCellBaseline};
// The 14-pixel bitmaps embedded in WenQuanYi Zen Hei Sharp (those of WenQuanYi Bitmap Song)
// ink at most 13 columns and 13 rows above the baseline; one row higher than Unifont's, they
// end where its digits end. A TrueType file, opened reading only what is drawn.
constexpr CellFace kDoubleByteFace = {"WenQuanYi Zen Hei Sharp",
                                      "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
                                      "fonts-wqy-zenhei",
                                      "Chinese characters",
                                      kFullCellWidth,
                                      kCellBaseline - 1};
// What stands in for a missing face: any font with the captions' characters, at the size of
// the Chinese cells.
constexpr double kStandInPixelSize = kFullCellWidth;
constexpr double kStandInBaseline = kCellBaseline - 1;

// The first failure to load a face, which stays with every text drawn after it; empty while
// none failed. Faces are loaded once, for all threads.
std::mutex faceFailureLock;
std::string faceFailure;
// The first failure to draw a text on this thread since ForgetTextDrawingFailure; pictures are
// drawn on several threads at once, each on one.
thread_local std::string drawFailure;

// Notes status when it is a failure, and says whether it was.
bool Failed(cairo_status_t status, const char* what, bool loadingFace = false) {
  if (status == CAIRO_STATUS_SUCCESS) return false;
  std::string text = std::string(what) + ": " + cairo_status_to_string(status);
  if (loadingFace) {
    std::lock_guard<std::mutex> held(faceFailureLock);
    if (faceFailure.empty()) faceFailure = std::move(text);
  } else if (drawFailure.empty()) {
    drawFailure = std::move(text);
  }
  return true;
}

// A face as drawn: its font at its size, crisp, and the baseline of its glyphs.
struct LoadedFace {
  cairo_scaled_font_t* font;
  double baseline;
};

// What a face is drawn with besides its file: its own bitmaps where it has them, no smoothing.
void MakeCrisp(FcPattern* found) {
  FcPatternAddBool(found, FC_EMBEDDED_BITMAP, FcTrue);
  FcPatternAddBool(found, FC_ANTIALIAS, FcFalse);
}

// Whether the face at pixelSize can draw the cells: scalable, or a bitmap of exactly that size.
bool FitsTheCells(const FcPattern* face, double pixelSize) {
  FcBool scalable = FcFalse;
  double size = 0;
  FcPatternGetBool(face, FC_SCALABLE, 0, &scalable);
  FcPatternGetDouble(face, FC_PIXEL_SIZE, 0, &size);
  return scalable || size == pixelSize;
}

// The face of the family in the file where its package puts it, found with FreeType directly:
// no fontconfig configuration is loaded for it (whose files take most of what a chart costs),
// and no character set is worked out. The pattern holds what a listing of fontconfig's would
// (family, file, index, scalable), so that the face draws the same. nullptr when the file is not
// there or holds no such scalable face.
FcPattern* FindKnownFace(const CellFace& wanted) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return nullptr;
  FcPattern* found = nullptr;
  FT_Long faces = 1;
  for (FT_Long index = 0; index < faces && found == nullptr; ++index) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, wanted.file, index, &face) != 0) break;
    faces = face->num_faces;
    if (face->family_name != nullptr && std::strcmp(face->family_name, wanted.family) == 0 &&
        FT_IS_SCALABLE(face)) {
      found = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, wanted.family, FC_FILE, FcTypeString,
                             wanted.file, FC_INDEX, FcTypeInteger, static_cast<int>(index),
                             FC_SCALABLE, FcTypeBool, FcTrue, static_cast<char*>(nullptr));
      MakeCrisp(found);
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return found;
}

// The face of family at pixelSize: a scalable one, whose bitmaps of that size are drawn where
// it has them, or a bitmap font of exactly that size; nullptr when fontconfig knows none.
// Listed, not matched: a match may give another size of a bitmap family, scaled.
FcPattern* FindFace(const char* family, double pixelSize) {
  FcPattern* pattern =
      FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family, static_cast<char*>(nullptr));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_SCALABLE, FC_PIXEL_SIZE,
                                          static_cast<char*>(nullptr));
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  FcPattern* found = nullptr;
  for (int i = 0; fonts != nullptr && i < fonts->nfont && found == nullptr; ++i) {
    if (FitsTheCells(fonts->fonts[i], pixelSize)) found = FcPatternDuplicate(fonts->fonts[i]);
  }
  if (found != nullptr) MakeCrisp(found);
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

// fontconfig's best match for the pattern text at the size, when it has the captions'
// characters; nullptr otherwise.
FcPattern* MatchWithCaptions(const char* text, double pixelSize) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(text));
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixelSize);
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

// The font of face at pixelSize, crisp: no anti-aliasing, the outlines as they are. Takes
// face.
cairo_scaled_font_t* CrispFont(cairo_font_face_t* face, double pixelSize) {
  cairo_matrix_t size;
  cairo_matrix_t identity;
  cairo_matrix_init_scale(&size, pixelSize, pixelSize);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_scaled_font_t* font = cairo_scaled_font_create(face, &size, &identity, options);
  cairo_font_options_destroy(options);
  cairo_font_face_destroy(face);
  return font;
}

// What stands in for a missing face, chosen once: any font with the captions' characters,
// else, with an empty family, whatever draws at all.
struct StandIn {
  LoadedFace face;
  std::string family;
};

const StandIn& StandInFace() {
  static const StandIn standIn = [] {
    FcPattern* match = MatchWithCaptions(":lang=zh-cn", kStandInPixelSize);
    cairo_font_face_t* face = nullptr;
    std::string family;
    if (match != nullptr) {
      family = FamilyOf(match);
      face = cairo_ft_font_face_create_for_pattern(match);
      FcPatternDestroy(match);
    } else {
      PlatformNote(
          "%s: no font with Chinese characters, the captions cannot be drawn; install "
          "%s and %s\n",
          program_invocation_short_name, kSingleByteFace.package, kDoubleByteFace.package);
      face = cairo_toy_font_face_create("monospace", CAIRO_FONT_SLANT_NORMAL,
                                        CAIRO_FONT_WEIGHT_NORMAL);
    }
    StandIn made{LoadedFace{CrispFont(face, kStandInPixelSize), kStandInBaseline}, family};
    Failed(cairo_scaled_font_status(made.face.font), family.empty() ? "monospace" : family.c_str(),
           true);
    return made;
  }();
  return standIn;
}

// The face wanted, where its package puts it or wherever fontconfig finds it, or the stand-in,
// said on standard error with what to install.
LoadedFace LoadFace(const CellFace& wanted) {
  // A fontconfig configuration of the user's own may name other fonts, or none: it is read.
  const bool ownConfiguration = std::getenv("FONTCONFIG_FILE") != nullptr ||
                                std::getenv("FONTCONFIG_PATH") != nullptr ||
                                std::getenv("FONTCONFIG_SYSROOT") != nullptr;
  FcPattern* found = ownConfiguration ? nullptr : FindKnownFace(wanted);
  if (found == nullptr) {
    FcInit();
    found = FindFace(wanted.family, wanted.pixelSize);
  }
  if (found != nullptr) {
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(found);
    FcPatternDestroy(found);
    LoadedFace loaded{CrispFont(face, wanted.pixelSize), wanted.baseline};
    Failed(cairo_scaled_font_status(loaded.font), wanted.family, true);
    return loaded;
  }
  const StandIn& standIn = StandInFace();
  if (!standIn.family.empty()) {
    PlatformNote("%s: %s is not installed, the %s are drawn with %s in their cells; install %s\n",
                 program_invocation_short_name, wanted.family, wanted.draws, standIn.family.c_str(),
                 wanted.package);
  }
  return standIn.face;
}

// Both faces, loaded together once, by the first thread that draws a text: fontconfig is set up
// on one thread only.
struct LoadedFaces {
  LoadedFace singleByte;
  LoadedFace doubleByte;
  bool loaded;  // false: no text can be drawn
};

// fontconfig does not survive its memory running out (it can crash reading its configuration),
// and the Chinese face maps 17 MB: the faces are loaded only where this much is to be had.
constexpr std::size_t kFontRoom = std::size_t{32} << 20;

bool RoomForFonts() {
  void* volatile room = std::malloc(kFontRoom);  // volatile: the probe is made, not optimised out
  const bool found = room != nullptr;
  std::free(room);
  return found;
}

const LoadedFaces& Faces() {
  static const LoadedFaces faces = []() -> LoadedFaces {
    if (!RoomForFonts()) {
      Failed(CAIRO_STATUS_NO_MEMORY, "fonts", true);
      return {{nullptr, 0}, {nullptr, 0}, false};
    }
    return {LoadFace(kSingleByteFace), LoadFace(kDoubleByteFace), true};
  }();
  return faces;
}

LoadedFace SingleByteFace() {
  return Faces().singleByte;
}

LoadedFace DoubleByteFace() {
  return Faces().doubleByte;
}

// The glyph of one character (its UTF-8), or of '?' when the font has none for it.
unsigned long GlyphOf(cairo_scaled_font_t* font, const std::string& utf8) {
  auto lookUp = [font](const std::string& text) -> unsigned long {
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    cairo_status_t status =
        cairo_scaled_font_text_to_glyphs(font, 0, 0, text.data(), static_cast<int>(text.size()),
                                         &glyphs, &count, nullptr, nullptr, nullptr);
    Failed(status, "glyphs");
    unsigned long index = status == CAIRO_STATUS_SUCCESS && count > 0 ? glyphs[0].index : 0;
    cairo_glyph_free(glyphs);
    return index;
  };
  unsigned long index = lookUp(utf8);
  return index != 0 || utf8 == "?" ? index : lookUp("?");
}

// The glyphs of a text, each placed in its cell, by the face that draws them.
struct PlacedGlyphs {
  std::vector<cairo_glyph_t> singleBytes;
  std::vector<cairo_glyph_t> pairs;
  double right;  // where the last cell ends
};

PlacedGlyphs PlaceGlyphs(double x, double y, const char* gbk, std::size_t length) {
  PlacedGlyphs placed;
  double cellX = x;
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(gbk[i]);
    bool pair = IsGbkLeadByte(c) && i + 1 < length;
    std::size_t bytes = pair ? 2 : 1;
    if (c >= 0x20 && c != 0x7F) {  // control characters leave their cell empty
      std::string utf8 = GbkToUtf8(gbk + i, bytes);
      if (utf8.size() > 1 && utf8[0] == '?') utf8 = "?";  // a pair that is no character
      // A pair that decodes to no character is drawn as a single byte's '?'.
      bool chinese = pair && utf8 != "?";
      LoadedFace face = chinese ? DoubleByteFace() : SingleByteFace();
      cairo_glyph_t glyph{GlyphOf(face.font, utf8), 0, 0};
      cairo_text_extents_t ink;
      cairo_scaled_font_glyph_extents(face.font, &glyph, 1, &ink);
      double past = std::ceil(ink.x_bearing + ink.width) - (pair ? kFullCellWidth : kHalfCellWidth);
      double room = std::floor(ink.x_bearing);  // never past the cell's left edge
      glyph.x = cellX - std::max(0.0, std::min(past, room));
      glyph.y = y + face.baseline;
      (chinese ? placed.pairs : placed.singleBytes).push_back(glyph);
    }
    cellX += pair ? kFullCellWidth : kHalfCellWidth;
    i += bytes - 1;
  }
  placed.right = cellX;
  return placed;
}

void ShowGlyphs(cairo_t* cr, const PlacedGlyphs& placed) {
  if (!placed.singleBytes.empty()) {
    cairo_set_scaled_font(cr, SingleByteFace().font);
    cairo_show_glyphs(cr, placed.singleBytes.data(), static_cast<int>(placed.singleBytes.size()));
  }
  if (!placed.pairs.empty()) {
    cairo_set_scaled_font(cr, DoubleByteFace().font);
    cairo_show_glyphs(cr, placed.pairs.data(), static_cast<int>(placed.pairs.size()));
  }
}

}  // namespace

void DrawCellText(cairo_t* cr, double x, double y, const char* gbk, std::size_t length,
                  bool clipped) {
  if (!Faces().loaded) return;  // the failure is known
  PlacedGlyphs placed = PlaceGlyphs(x, y, gbk, length);
  cairo_save(cr);
  if (clipped) {
    cairo_rectangle(cr, x, y, placed.right - x, kCellHeight);
    cairo_clip(cr);
  }
  ShowGlyphs(cr, placed);
  Failed(cairo_status(cr), "drawing the glyphs");
  cairo_restore(cr);
}

std::string TextDrawingFailure() {
  {
    std::lock_guard<std::mutex> held(faceFailureLock);
    if (!faceFailure.empty()) return faceFailure;
  }
  return drawFailure;
}

void ForgetTextDrawingFailure() {
  drawFailure.clear();
}

void LoadTextFaces() {
  (void)Faces();
  (void)GbkToUtf8("?", 1);
}
