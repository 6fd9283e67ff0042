// The work of the window on a long walk, without the window: the first paint (the walk loaded,
// computed and drawn into an 800x600 back buffer, as WM_PAINT of a new window does it) and a
// repaint (the load repeated from the kept bytes, then drawn again). Run under callgrind with
// --toggle-collect on FirstPaint or Repaint to count each.
// usage: window_paint TRACK
#include <cstdio>

#include "chart/client_area.h"
#include "platform/linux/raster/raster_target.h"
#include "track/track.h"
#include "track/track_pipeline.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

}  // namespace

// Not inlined, and named plainly, so that callgrind can count each alone.
extern "C" [[gnu::noinline]] int FirstPaint(Track* track, RasterTarget* target, const char* path) {
  const TrackLoad load = RunTrackPipeline(*track, TrackFile(path));
  PaintClientArea(*target, kWidth, kHeight, *track, WalkOfTrack(*track, 0));
  return load.count;
}

extern "C" [[gnu::noinline]] int Repaint(Track* track, RasterTarget* target, const char* path) {
  const TrackLoad load = RunTrackPipeline(*track, TrackFile(path));
  PaintClientArea(*target, kWidth, kHeight, *track, WalkOfTrack(*track, 0));
  return load.repeated ? load.count : -1;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: window_paint TRACK\n", stderr);
    return 2;
  }
  std::FILE* sink = std::fopen("/dev/null", "w");
  TrackHolder track = NewTrack();
  // As the window: its loads kept, their trace written.
  KeepTrackLoads(*track, true);
  SetTrackTraceStream(*track, sink);
  RasterTarget target(kWidth, kHeight);
  const int fixes = FirstPaint(track.get(), &target, argv[1]);
  const int repeated = Repaint(track.get(), &target, argv[1]);
  std::printf("%d fixes, the repaint %s\n", fixes,
              repeated == fixes ? "repeated the load" : "read again");
  std::fclose(sink);
  return repeated == fixes ? 0 : 1;
}
