#include "platform/linux/raster/png_file.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kMaxPaletteColours = 256;

struct Sink {
  std::FILE* out;
  int error;  // errno of the first write that failed
};

void WriteBytes(png_structp png, png_bytep bytes, png_size_t length) {
  Sink* sink = static_cast<Sink*>(png_get_io_ptr(png));
  if (std::fwrite(bytes, 1, length, sink->out) != length) {
    if (sink->error == 0) sink->error = errno != 0 ? errno : EIO;
    png_error(png, "write failed");
  }
}

void FlushBytes(png_structp) {}

void OnError(png_structp png, png_const_charp) {
  std::longjmp(png_jmpbuf(png), 1);
}

void OnWarning(png_structp, png_const_charp) {}

// The image's colours in the order they first appear, while there are at most 256; false
// when there are more. Pixels are compared whole, the unused byte included, and looked up only
// where they change.
bool FindColours(const unsigned char* data, int stride, int width, int height,
                 std::vector<std::uint32_t>* colours) {
  std::uint32_t found[kMaxPaletteColours];
  int count = 0;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    const std::uint32_t* end = row + width;
    std::uint32_t last = *row;
    const std::uint32_t* p = row;
    for (;;) {
      std::uint32_t colour = last & 0xFFFFFF;
      if (std::find(found, found + count, colour) == found + count) {
        if (count == kMaxPaletteColours) return false;
        found[count++] = colour;
      }
      while (p != end && *p == last) ++p;
      if (p == end) break;
      last = *p;
    }
  }
  colours->assign(found, found + count);
  return true;
}

// A row of pixels as their indices in colours, a byte each.
void IndexRow(const std::uint32_t* in, int width, const std::vector<std::uint32_t>& colours,
              png_byte* out) {
  std::uint32_t last = ~in[0];
  png_byte index = 0;
  for (int x = 0; x < width; ++x) {
    if (in[x] != last) {
      last = in[x];
      index = static_cast<png_byte>(std::find(colours.begin(), colours.end(), last & 0xFFFFFF) -
                                    colours.begin());
    }
    out[x] = index;
  }
}

// Whether the 16 pixels at p are all of colour (compared without their unused byte).
inline bool SixteenOf(const std::uint32_t* p, std::uint32_t colour) {
#if defined(__SSE2__)
  const __m128i rgb = _mm_set1_epi32(0xFFFFFF);
  const __m128i wanted = _mm_set1_epi32(static_cast<int>(colour));
  __m128i same = _mm_set1_epi32(-1);
  for (int i = 0; i < 4; ++i) {
    const __m128i pixels =
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * i)), rgb);
    same = _mm_and_si128(same, _mm_cmpeq_epi32(pixels, wanted));
  }
  return _mm_movemask_epi8(same) == 0xFFFF;
#else
  for (int i = 0; i < 16; ++i) {
    if ((p[i] & 0xFFFFFF) != colour) return false;
  }
  return true;
#endif
}

// Packs the 16 pixels at p into four bytes of their 2-bit indices among the count colours found
// (in each byte the first pixel in the highest bits); false when one of them is none of those
// colours. Pixels are compared without their unused byte, as the colours were found.
inline bool PackSixteen(const std::uint32_t* p, const std::uint32_t* found, int count,
                        png_byte* out) {
#if defined(__SSE2__)
  const __m128i rgb = _mm_set1_epi32(0xFFFFFF);
  __m128i pixels[4];
  for (int i = 0; i < 4; ++i) {
    pixels[i] = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * i)), rgb);
  }
  // A byte for each pixel: its index, and whether any colour matched it.
  __m128i indices = _mm_setzero_si128();
  __m128i matched = _mm_setzero_si128();
  for (int c = 0; c < count; ++c) {
    const __m128i colour = _mm_set1_epi32(static_cast<int>(found[c]));
    const __m128i low =
        _mm_packs_epi32(_mm_cmpeq_epi32(pixels[0], colour), _mm_cmpeq_epi32(pixels[1], colour));
    const __m128i high =
        _mm_packs_epi32(_mm_cmpeq_epi32(pixels[2], colour), _mm_cmpeq_epi32(pixels[3], colour));
    const __m128i same = _mm_packs_epi16(low, high);  // 0xFF where pixel i is colour c
    matched = _mm_or_si128(matched, same);
    indices = _mm_or_si128(indices, _mm_and_si128(same, _mm_set1_epi8(static_cast<char>(c))));
  }
  if (_mm_movemask_epi8(matched) != 0xFFFF) return false;
  // Pairs of pixels into 4 bits (the first one higher), then pairs of pairs into a byte.
  const __m128i pairs = _mm_or_si128(
      _mm_slli_epi16(_mm_and_si128(indices, _mm_set1_epi16(0xFF)), 2), _mm_srli_epi16(indices, 8));
  const __m128i quads = _mm_or_si128(
      _mm_slli_epi32(_mm_and_si128(pairs, _mm_set1_epi32(0xFFFF)), 4), _mm_srli_epi32(pairs, 16));
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(quads, quads), _mm_setzero_si128());
  const std::uint32_t four = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
  std::memcpy(out, &four, sizeof four);
  return true;
#else
  (void)p;
  (void)found;
  (void)count;
  (void)out;
  return false;
#endif
}

// Packs every row at 2 bits a pixel, the first pixel in the highest bits, into packed (rows of
// rowBytes), with the colours in the order they first appear; false when the image has more
// than 4 colours. A chart (white, black, blue) is written this way in one pass.
bool PackFourColours(const unsigned char* data, int stride, int width, int height,
                     std::size_t rowBytes, std::vector<std::uint32_t>* colours,
                     std::vector<png_byte>* packed) {
  constexpr int kMaxColours = 4;
  std::uint32_t found[kMaxColours];
  int count = 0;
  packed->resize(rowBytes * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* in = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    png_byte* out = packed->data() + rowBytes * static_cast<std::size_t>(y);
    std::uint32_t last = ~in[0];
    unsigned index = 0;
    unsigned pending = 0;
    int filled = 0;
    for (int x = 0; x < width; ++x) {
      // Sixteen pixels at a byte's start of the colour before them, as most of a chart's are:
      // four bytes of its index.
      if (filled == 0 && x > 0 && x + 16 <= width && SixteenOf(in + x, last & 0xFFFFFF)) {
        std::memset(out, static_cast<int>(index * 0x55u), 4);
        out += 4;
        x += 15;
        continue;
      }
      // Sixteen pixels at a byte's start, all of colours already found: their four bytes at once.
      if (filled == 0 && x + 16 <= width && PackSixteen(in + x, found, count, out)) {
        last = in[x + 15];
        index = out[3] & 3u;
        out += 4;
        x += 15;
        continue;
      }
      if (in[x] != last) {
        last = in[x];
        std::uint32_t colour = last & 0xFFFFFF;
        index = static_cast<unsigned>(std::find(found, found + count, colour) - found);
        if (index == static_cast<unsigned>(count)) {
          if (count == kMaxColours) return false;
          found[count++] = colour;
        }
      }
      pending = (pending << 2) | index;
      if (++filled == 4) {
        *out++ = static_cast<png_byte>(pending);
        pending = 0;
        filled = 0;
      }
    }
    if (filled != 0) *out = static_cast<png_byte>(pending << (8 - 2 * filled));
  }
  colours->assign(found, found + count);
  return true;
}

bool WritePngOf(const RasterPixels& image, std::FILE* out, int* error);

}  // namespace

bool WritePng(const RasterPixels& image, std::FILE* out, int* error) {
  // The rows are packed in memory first: an image that leaves no room for them is not written.
  try {
    return WritePngOf(image, out, error);
  } catch (const std::bad_alloc&) {
    *error = ENOMEM;
    return false;
  }
}

namespace {

bool WritePngOf(const RasterPixels& image, std::FILE* out, int* error) {
  const unsigned char* data = reinterpret_cast<const unsigned char*>(image.data);
  const int width = static_cast<int>(image.width);
  const int height = static_cast<int>(image.height);
  const int stride = static_cast<int>(image.stride * 4);
  *error = 0;
  if (data == nullptr) {
    *error = ENOMEM;
    return false;
  }
  // Up to 4 colours at 2 bits a pixel, packed in one pass; up to 256 at 8 bits, row by row;
  // more as RGB.
  std::vector<std::uint32_t> colours;
  std::vector<png_byte> packed;
  const std::size_t packedRowBytes = (static_cast<std::size_t>(width) * 2 + 7) / 8;
  bool palette = PackFourColours(data, stride, width, height, packedRowBytes, &colours, &packed);
  if (!palette) {
    packed.clear();
    colours.clear();
    palette = FindColours(data, stride, width, height, &colours);
  }
  const int bits = packed.empty() ? 8 : 2;
  std::vector<png_byte> row(palette ? static_cast<std::size_t>(width)
                                    : static_cast<std::size_t>(width) * 3);

  Sink sink{out, 0};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    *error = ENOMEM;
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    *error = sink.error != 0 ? sink.error : ENOMEM;
    return false;
  }
  png_set_write_fn(png, &sink, WriteBytes, FlushBytes);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bits,
               palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette) {
    png_color entries[kMaxPaletteColours];
    for (std::size_t i = 0; i < colours.size(); ++i) {
      entries[i] = {static_cast<png_byte>(colours[i] >> 16), static_cast<png_byte>(colours[i] >> 8),
                    static_cast<png_byte>(colours[i])};
    }
    png_set_PLTE(png, info, entries, static_cast<int>(colours.size()));
    // Every index comes from the palette just made: libpng's check of each one against it
    // would cost a tenth of the chart's work and could never find one out of range.
    png_set_check_for_invalid_index(png, 0);
    // Rows of a few colours in long runs: unfiltered, they compress best and cheapest.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  }
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* in = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    if (!packed.empty()) {
      png_write_row(png, packed.data() + packedRowBytes * static_cast<std::size_t>(y));
      continue;
    }
    if (palette) {
      IndexRow(in, width, colours, row.data());
    } else {
      for (int x = 0; x < width; ++x) {
        row[3 * static_cast<std::size_t>(x)] = static_cast<png_byte>(in[x] >> 16);
        row[3 * static_cast<std::size_t>(x) + 1] = static_cast<png_byte>(in[x] >> 8);
        row[3 * static_cast<std::size_t>(x) + 2] = static_cast<png_byte>(in[x]);
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace
