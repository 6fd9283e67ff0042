// trackchart-export [--size WxH] [-o OUT] [TRACK]
// Draws the chart of TRACK (default plt.plt) at client size WxH (default 800x600) through the
// window's own painting, into OUT (default chart.png): a PNG rendered as the window renders
// it, or an SVG with one element per drawing call, by OUT's extension.
#include <cairo.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chart/client_area.h"
#include "platform/linux/raster_target.h"
#include "platform/linux/svg_target.h"
#include "track/track_pipeline.h"

namespace {

constexpr int kMaxSide = 16384;

const char kUsage[] =
    "usage: trackchart-export [--size WxH] [-o OUT] [TRACK]\n"
    "  draws the chart of TRACK (default plt.plt) at WxH pixels (default 800x600)\n"
    "  into OUT (default chart.png); OUT ending in .svg gives an SVG, .png a PNG\n";

int Fail(const char* format, const char* detail) {
  std::fprintf(stderr, "trackchart-export: ");
  std::fprintf(stderr, format, detail);
  std::fputc('\n', stderr);
  return 1;
}

bool EndsWith(const std::string& text, const char* suffix) {
  std::size_t length = std::strlen(suffix);
  if (text.size() < length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    char c = text[text.size() - length + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

bool ParseSize(const char* text, int* width, int* height) {
  char* end = nullptr;
  errno = 0;
  long w = std::strtol(text, &end, 10);
  if (end == text || (*end != 'x' && *end != 'X') || errno != 0) return false;
  const char* rest = end + 1;
  long h = std::strtol(rest, &end, 10);
  if (end == rest || *end != '\0' || errno != 0) return false;
  if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

void Paint(DrawTarget& target, int width, int height, int n) {
  HDC dc = CreateDrawTargetDC(&target);
  target.Erase();
  PaintClientArea(dc, width, height, n);
  DeleteDrawTargetDC(dc);
}

}  // namespace

int main(int argc, char** argv) {
  int width = 800;
  int height = 600;
  std::string out = "chart.png";
  const char* track = kTrackFileName;
  bool trackGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--size" || arg == "-o") {
      if (i + 1 == argc) return Fail("%s needs a value", arg.c_str());
      const char* value = argv[++i];
      if (arg == "-o") {
        out = value;
      } else if (!ParseSize(value, &width, &height)) {
        return Fail("bad size \"%s\": give WxH, each from 1 to 16384", value);
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fputs(kUsage, stderr);
      return Fail("unknown option %s", arg.c_str());
    } else if (trackGiven) {
      return Fail("more than one track given (%s)", arg.c_str());
    } else {
      track = argv[i];
      trackGiven = true;
    }
  }
  bool svg = EndsWith(out, ".svg");
  if (!svg && !EndsWith(out, ".png")) return Fail("OUT must end in .png or .svg: %s", out.c_str());

  SetTrackTraceStream(nullptr);
  TrackLoad load = RunTrackPipeline(TrackFile(track));
  if (load.status == kTrackOpenFailed) return Fail("cannot open the track %s", track);
  if (load.status == kTrackReadFailed) return Fail("cannot read the track %s", track);

  if (svg) {
    std::FILE* file = std::fopen(out.c_str(), "wb");
    if (file == nullptr) return Fail("cannot write %s", out.c_str());
    {
      SvgTarget target(file, width, height);
      Paint(target, width, height, load.count);
    }
    if (std::fclose(file) != 0) return Fail("cannot write %s", out.c_str());
  } else {
    RasterTarget target(width, height);
    Paint(target, width, height, load.count);
    if (cairo_surface_write_to_png(target.surface(), out.c_str()) != CAIRO_STATUS_SUCCESS) {
      return Fail("cannot write %s", out.c_str());
    }
  }
  return 0;
}
