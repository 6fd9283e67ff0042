#include "platform/linux/raster/text_font.h"

#include <fcntl.h>
#include <ft2build.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <fontconfig/fontconfig.h>
// after fontconfig.h, whose types it uses
#include <fontconfig/fcfreetype.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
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
  long index;           // which face of the file it is there, looked at first
  const char* package;  // the Debian package that brings it
  const char* draws;    // what it draws, for the message when it is missing
  int pixelSize;
  int baseline;  // from the cell's top
};

constexpr CellFace kSingleByteFace = {"Unifont",
                                      "/usr/share/fonts/opentype/unifont/unifont.otf",
                                      0,
                                      "fonts-unifont",
                                      "single-byte characters",
                                      kCellHeight,
                                      kCellBaseline};
// The 14-pixel bitmaps embedded in WenQuanYi Zen Hei Sharp (those of WenQuanYi Bitmap Song)
// ink at most 13 columns and 13 rows above the baseline; one row higher than Unifont's, they
// end where its digits end. A TrueType file, read only where its glyphs are drawn.
constexpr CellFace kDoubleByteFace = {"WenQuanYi Zen Hei Sharp",
                                      "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
                                      2,
                                      "fonts-wqy-zenhei",
                                      "Chinese characters",
                                      kFullCellWidth,
                                      kCellBaseline - 1};
// What stands in for a missing face: any font with the captions' characters, at the size of
// the Chinese cells.
constexpr int kStandInPixelSize = kFullCellWidth;
constexpr int kStandInBaseline = kCellBaseline - 1;

// The first failure to load a face, which stays with every text drawn after it; empty while
// none failed. Faces are loaded once, for all threads.
std::mutex faceFailureLock;
std::string faceFailure;
// The first failure to draw a text on this thread since ForgetTextDrawingFailure; pictures are
// drawn on several threads at once, each on one.
thread_local std::string drawFailure;

void NoteFaceFailure(const std::string& what, const char* why) {
  std::lock_guard<std::mutex> held(faceFailureLock);
  if (faceFailure.empty()) faceFailure = what + ": " + why;
}

const char* FreeTypeWords(FT_Error error) {
  switch (error) {
    case FT_Err_Out_Of_Memory:
      return "out of memory";
    case FT_Err_Cannot_Open_Resource:
      return "file not found";
    case FT_Err_Unknown_File_Format:
    case FT_Err_Invalid_File_Format:
      return "not a font";
    default:
      return "FreeType cannot read it";
  }
}

// A glyph as the mask of its inked pixels, where the mask stands from the pen, and the extent of
// its ink, which places it in its cell, as the metrics give it: x bearing and x bearing plus
// width, each in the doubles cairo's font metrics come to (font units scaled down by the size,
// then up again), so that a glyph stands in its cell as it always has.
struct Glyph {
  int left;  // columns from the pen to the mask's first
  int top;   // rows from the baseline up to the mask's first
  int width;
  int rows;
  std::vector<unsigned char> ink;  // rows x width, 1 where inked
  double inkLeft;
  double inkRight;
};

// A face at its size with the glyphs made of it so far, each made once and kept: a FreeType
// face is used by one thread at a time, so it is held while a glyph is looked up or made.
struct Face {
  FT_Face face = nullptr;
  int pixelSize = 0;
  int baseline = 0;
  std::mutex lock;
  std::unordered_map<std::uint32_t, std::unique_ptr<Glyph>> glyphs;  // by character
};

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library made = nullptr;
    return FT_Init_FreeType(&made) == 0 ? made : nullptr;
  }();
  return library;
}

// The file mapped into memory, read only, for the life of the process: each font file is
// opened once, however many of its faces are looked at; nullptr when it cannot be.
struct MappedFile {
  const FT_Byte* bytes;
  FT_Long size;
};

MappedFile MapFile(const char* path) {
  const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return {nullptr, 0};
  struct stat status {};
  void* mapped = MAP_FAILED;
  if (fstat(descriptor, &status) == 0 && status.st_size > 0) {
    mapped = mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE,
                  descriptor, 0);
  }
  close(descriptor);
  if (mapped == MAP_FAILED) return {nullptr, 0};
  return {static_cast<const FT_Byte*>(mapped), static_cast<FT_Long>(status.st_size)};
}

// The face of the family in the file where its package puts it, found with FreeType directly:
// no fontconfig configuration is loaded for it (whose files take most of what a chart costs),
// and no character set is worked out. nullptr when the file is not there or holds no such
// scalable face.
FT_Face FindKnownFace(const CellFace& wanted) {
  const MappedFile file = MapFile(wanted.file);
  if (file.bytes == nullptr) return nullptr;
  // The face where the package puts it, then every face of the file in order.
  FT_Long faces = wanted.index + 1;
  for (FT_Long i = -1; i < faces; ++i) {
    const FT_Long index = i < 0 ? wanted.index : i;
    if (i == wanted.index) continue;  // looked at first
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(Library(), file.bytes, file.size, index, &face) != 0) {
      if (i < 0) continue;
      break;
    }
    faces = face->num_faces;
    if (face->family_name != nullptr && std::strcmp(face->family_name, wanted.family) == 0 &&
        FT_IS_SCALABLE(face)) {
      return face;
    }
    FT_Done_Face(face);
  }
  munmap(const_cast<FT_Byte*>(file.bytes), static_cast<std::size_t>(file.size));
  return nullptr;
}

// Whether the face at pixelSize can draw the cells: scalable, or a bitmap of exactly that size.
bool FitsTheCells(const FcPattern* face, double pixelSize) {
  FcBool scalable = FcFalse;
  double size = 0;
  FcPatternGetBool(face, FC_SCALABLE, 0, &scalable);
  FcPatternGetDouble(face, FC_PIXEL_SIZE, 0, &size);
  return scalable || size == pixelSize;
}

// The face the pattern names (its file and index), opened; nullptr when it cannot be.
FT_Face OpenPattern(const FcPattern* pattern) {
  FcChar8* file = nullptr;
  int index = 0;
  if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch) return nullptr;
  FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
  FT_Face face = nullptr;
  const FT_Error error = FT_New_Face(Library(), reinterpret_cast<const char*>(file), index, &face);
  return error == 0 ? face : nullptr;
}

// The face of family at pixelSize: a scalable one, whose bitmaps of that size are drawn where
// it has them, or a bitmap font of exactly that size; nullptr when fontconfig knows none.
// Listed, not matched: a match may give another size of a bitmap family, scaled.
FT_Face FindFace(const char* family, double pixelSize) {
  FcPattern* pattern =
      FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family, static_cast<char*>(nullptr));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_SCALABLE, FC_PIXEL_SIZE,
                                          static_cast<char*>(nullptr));
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  FT_Face found = nullptr;
  for (int i = 0; fonts != nullptr && i < fonts->nfont && found == nullptr; ++i) {
    if (FitsTheCells(fonts->fonts[i], pixelSize)) found = OpenPattern(fonts->fonts[i]);
  }
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

// fontconfig's best match for the pattern text at the size, when it has the captions'
// characters (or any match, when any is asked for); nullptr otherwise.
FcPattern* Match(const char* text, double pixelSize, bool withCaptions) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(text));
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixelSize);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  FcCharSet* characters = nullptr;
  if (match != nullptr && withCaptions &&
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

// The face made ready to draw at pixelSize, as cairo sizes a face: a scalable one at that many
// pixels an em (its bitmaps of that size drawn where it has them), a bitmap one at its strike of
// that size. nullptr, with the failure noted, when it cannot be.
Face* SizedFace(FT_Face opened, int pixelSize, int baseline, const std::string& name) {
  if (opened == nullptr) return nullptr;
  FT_Error error = 0;
  if (FT_IS_SCALABLE(opened)) {
    error = FT_Set_Char_Size(opened, pixelSize * 64, pixelSize * 64, 0, 0);
  } else {
    int strike = 0;
    for (int i = 0; i < opened->num_fixed_sizes; ++i) {
      if (opened->available_sizes[i].y_ppem == pixelSize * 64) strike = i;
    }
    error = opened->num_fixed_sizes > 0 ? FT_Select_Size(opened, strike) : FT_Err_Invalid_Argument;
  }
  if (error != 0) {
    NoteFaceFailure(name, FreeTypeWords(error));
    FT_Done_Face(opened);
    return nullptr;
  }
  Face* face = new (std::nothrow) Face;
  if (face == nullptr) {
    NoteFaceFailure(name, "out of memory");
    FT_Done_Face(opened);
    return nullptr;
  }
  face->face = opened;
  face->pixelSize = pixelSize;
  face->baseline = baseline;
  return face;
}

// What stands in for a missing face, chosen once: any font with the captions' characters,
// else, with an empty family, whatever monospace face fontconfig finds.
struct StandIn {
  Face* face;
  std::string family;
};

const StandIn& StandInFace() {
  static const StandIn standIn = [] {
    FcPattern* match = Match(":lang=zh-cn", kStandInPixelSize, true);
    std::string family;
    if (match != nullptr) {
      family = FamilyOf(match);
    } else {
      PlatformNote(
          "%s: no font with Chinese characters, the captions cannot be drawn; install "
          "%s and %s\n",
          program_invocation_short_name, kSingleByteFace.package, kDoubleByteFace.package);
      match = Match("monospace", kStandInPixelSize, false);
    }
    // With no font at all the texts are left out, as said.
    FT_Face opened = match != nullptr ? OpenPattern(match) : nullptr;
    if (match != nullptr) FcPatternDestroy(match);
    const std::string name = family.empty() ? "monospace" : family;
    return StandIn{SizedFace(opened, kStandInPixelSize, kStandInBaseline, name), family};
  }();
  return standIn;
}

// The face wanted, where its package puts it or wherever fontconfig finds it, or the stand-in,
// said on standard error with what to install.
Face* LoadFace(const CellFace& wanted) {
  // A fontconfig configuration of the user's own may name other fonts, or none: it is read.
  const bool ownConfiguration = std::getenv("FONTCONFIG_FILE") != nullptr ||
                                std::getenv("FONTCONFIG_PATH") != nullptr ||
                                std::getenv("FONTCONFIG_SYSROOT") != nullptr;
  FT_Face found = ownConfiguration ? nullptr : FindKnownFace(wanted);
  if (found == nullptr) {
    FcInit();
    found = FindFace(wanted.family, wanted.pixelSize);
  }
  if (found != nullptr) return SizedFace(found, wanted.pixelSize, wanted.baseline, wanted.family);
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
  Face* singleByte;  // nullptr: no font at all, or one that failed to load (noted)
  Face* doubleByte;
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
    if (!RoomForFonts() || Library() == nullptr) {
      NoteFaceFailure("fonts", "out of memory");
      return {nullptr, nullptr, false};
    }
    return {LoadFace(kSingleByteFace), LoadFace(kDoubleByteFace), true};
  }();
  return faces;
}

// The mask of a glyph FreeType has loaded into the face's slot: an outline drawn as cairo draws
// it without anti-aliasing (its box rounded out to whole pixels, every pixel whose centre it
// covers), a bitmap as it is.
bool MaskOfSlot(FT_GlyphSlot slot, Glyph* glyph) {
  FT_Bitmap bitmap{};
  std::unique_ptr<unsigned char, decltype(&std::free)> drawn(nullptr, &std::free);
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    box.xMin &= -64;
    box.yMin &= -64;
    box.xMax = (box.xMax + 63) & -64;
    box.yMax = (box.yMax + 63) & -64;
    glyph->left = static_cast<int>(box.xMin / 64);
    glyph->top = static_cast<int>(box.yMax / 64);
    glyph->width = static_cast<int>((box.xMax - box.xMin) / 64);
    glyph->rows = static_cast<int>((box.yMax - box.yMin) / 64);
    if (glyph->width <= 0 || glyph->rows <= 0) {
      glyph->width = glyph->rows = 0;
      return true;
    }
    bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
    bitmap.num_grays = 1;
    bitmap.width = static_cast<unsigned>(glyph->width);
    bitmap.rows = static_cast<unsigned>(glyph->rows);
    bitmap.pitch = ((glyph->width + 31) & -32) >> 3;
    drawn.reset(static_cast<unsigned char*>(
        std::calloc(static_cast<std::size_t>(bitmap.pitch) * bitmap.rows, 1)));
    if (drawn == nullptr) return false;
    bitmap.buffer = drawn.get();
    FT_Outline_Translate(&slot->outline, -box.xMin, -box.yMin);
    if (FT_Outline_Get_Bitmap(Library(), &slot->outline, &bitmap) != 0) return false;
  } else {
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) {
      return false;
    }
    bitmap = slot->bitmap;
    glyph->left = slot->bitmap_left;
    glyph->top = slot->bitmap_top;
    glyph->width = static_cast<int>(bitmap.width);
    glyph->rows = static_cast<int>(bitmap.rows);
  }
  glyph->ink.assign(static_cast<std::size_t>(glyph->width) * glyph->rows, 0);
  for (int row = 0; row < glyph->rows; ++row) {
    const unsigned char* in =
        bitmap.pitch >= 0
            ? bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch
            : bitmap.buffer + static_cast<std::ptrdiff_t>(glyph->rows - 1 - row) * -bitmap.pitch;
    unsigned char* out = glyph->ink.data() + static_cast<std::size_t>(row) * glyph->width;
    for (int column = 0; column < glyph->width; ++column) {
      const bool inked = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                             ? (in[column >> 3] & (0x80 >> (column & 7))) != 0
                             : in[column] >= 0x80;  // a grey bitmap of a stand-in face
      out[column] = inked ? 1 : 0;
    }
  }
  return true;
}

// The glyph of the character in the face, made the first time it is asked for (that of '?'
// where the face has none for it); nullptr, noted as this thread's failure, when it cannot be
// made (it is tried again the next time).
const Glyph* GlyphOf(Face& face, std::uint32_t character) {
  std::lock_guard<std::mutex> held(face.lock);
  const auto known = face.glyphs.find(character);
  if (known != face.glyphs.end()) return known->second.get();
  FT_UInt index = FcFreeTypeCharIndex(face.face, character);
  if (index == 0 && character != '?') index = FcFreeTypeCharIndex(face.face, '?');
  std::unique_ptr<Glyph> glyph(new (std::nothrow) Glyph);
  FT_Error error = FT_Err_Out_Of_Memory;
  if (glyph != nullptr) {
    error = FT_Load_Glyph(face.face, index, FT_LOAD_NO_HINTING | FT_LOAD_MONOCHROME);
  }
  if (error == 0) {
    // cairo's ink extents of the glyph alone: the metrics' corners in font space (divided by the
    // size), then in user space (multiplied by it), and an empty box for a glyph without ink.
    const FT_Glyph_Metrics& metrics = face.face->glyph->metrics;
    const double size = face.pixelSize;
    const double factor = 1 / size;
    const double bearing = metrics.horiBearingX / 64.0 * factor;
    const double width = metrics.width / 64.0 * factor;
    const double height = metrics.height / 64.0 * factor;
    const double left = size * bearing;
    const double right = size * (bearing + width);
    const double inkWidth = right - left;
    if (inkWidth == 0 || size * height == 0) {
      glyph->inkLeft = glyph->inkRight = 0;
    } else {
      glyph->inkLeft = left;
      glyph->inkRight = left + ((left + inkWidth) - left);
    }
    try {
      if (!MaskOfSlot(face.face->glyph, glyph.get())) error = FT_Err_Out_Of_Memory;
    } catch (const std::bad_alloc&) {
      error = FT_Err_Out_Of_Memory;
    }
  }
  if (error != 0) {
    if (drawFailure.empty()) drawFailure = std::string("making a glyph: ") + FreeTypeWords(error);
    return nullptr;
  }
  try {
    return face.glyphs.emplace(character, std::move(glyph)).first->second.get();
  } catch (const std::bad_alloc&) {
    if (drawFailure.empty()) drawFailure = "making a glyph: out of memory";
    return nullptr;
  }
}

// The first character of UTF-8 text; '?' for none.
std::uint32_t FirstCharacter(const std::string& utf8) {
  if (utf8.empty()) return '?';
  const unsigned char lead = static_cast<unsigned char>(utf8[0]);
  int more = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (more < 0 || utf8.size() < static_cast<std::size_t>(more) + 1) return '?';
  std::uint32_t character = more == 0 ? lead : lead & (0x3F >> more);
  for (int i = 1; i <= more; ++i) character = character << 6 | (utf8[i] & 0x3F);
  return character;
}

}  // namespace

void DrawCellText(const RasterPixels& image, int x, int y, const char* gbk, std::size_t length,
                  std::uint32_t pixel, bool clipped) {
  const LoadedFaces& faces = Faces();
  if (!faces.loaded || image.data == nullptr) return;  // the failure is known
  // Where ink may go: the cells, and the image.
  std::int64_t clipLeft = 0;
  std::int64_t clipTop = 0;
  std::int64_t clipRight = image.width;
  std::int64_t clipBottom = image.height;
  if (clipped) {
    clipLeft = std::max<std::int64_t>(clipLeft, x);
    clipTop = std::max<std::int64_t>(clipTop, y);
    clipRight = std::min<std::int64_t>(clipRight, std::int64_t{x} + CellTextWidth(gbk, length));
    clipBottom = std::min<std::int64_t>(clipBottom, std::int64_t{y} + kCellHeight);
  }
  std::int64_t cellX = x;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(gbk[i]);
    const bool pair = IsGbkLeadByte(c) && i + 1 < length;
    const std::size_t bytes = pair ? 2 : 1;
    const int cellWidth = pair ? kFullCellWidth : kHalfCellWidth;
    if (c >= 0x20 && c != 0x7F) {  // control characters leave their cell empty
      std::uint32_t character = c;
      if (c >= 0x80) {
        std::string utf8 = GbkToUtf8(gbk + i, bytes);
        if (utf8.size() > 1 && utf8[0] == '?') utf8 = "?";  // a pair that is no character
        character = FirstCharacter(utf8);
      }
      // A pair that decodes to no character is drawn as a single byte's '?'.
      const bool chinese = pair && character != '?';
      Face* face = chinese ? faces.doubleByte : faces.singleByte;
      const Glyph* glyph = face != nullptr ? GlyphOf(*face, character) : nullptr;
      if (glyph != nullptr) {
        const double past = std::ceil(glyph->inkRight) - cellWidth;
        const double room = std::floor(glyph->inkLeft);  // never past the cell's left edge
        const std::int64_t penX =
            cellX - static_cast<std::int64_t>(std::max(0.0, std::min(past, room)));
        const std::int64_t maskX = penX + glyph->left;
        const std::int64_t maskY = std::int64_t{y} + face->baseline - glyph->top;
        const std::int64_t fromRow = std::max<std::int64_t>(0, clipTop - maskY);
        const std::int64_t toRow = std::min<std::int64_t>(glyph->rows, clipBottom - maskY);
        const std::int64_t fromColumn = std::max<std::int64_t>(0, clipLeft - maskX);
        const std::int64_t toColumn = std::min<std::int64_t>(glyph->width, clipRight - maskX);
        for (std::int64_t row = fromRow; row < toRow; ++row) {
          const unsigned char* ink = glyph->ink.data() + row * glyph->width;
          std::uint32_t* out = image.data + (maskY + row) * image.stride + maskX;
          for (std::int64_t column = fromColumn; column < toColumn; ++column) {
            if (ink[column] != 0) out[column] = pixel;
          }
        }
      }
    }
    cellX += cellWidth;
    i += bytes - 1;
  }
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
