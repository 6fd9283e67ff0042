#include "track/track_pipeline.h"

#include "track/speed_bands.h"
#include "track/track_metrics.h"

namespace {

// The version of the load the metrics and band totals were last computed for.
bool computed = false;
std::uint64_t computedVersion = 0;

}  // namespace

TrackLoad RunTrackPipeline(const TrackSource& source) {
  TrackLoad load = LoadTrack(source);
  // A repeated load left the table as the load before wrote it: what was computed from it
  // stands.
  if (load.repeated && computed && computedVersion == load.version) return load;
  ComputeTrackMetrics(load.count);
  AccumulateSpeedBands(load.count);
  // A load that read no track keeps the version of the track before it, whose figures were just
  // replaced by those of no fixes: they belong to no version now.
  const bool readNothing = !IsTrack(load);
  computed = !readNothing;
  computedVersion = load.version;
  return load;
}
