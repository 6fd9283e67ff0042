#include "track/track_pipeline.h"

#include "track/speed_bands.h"
#include "track/track.h"
#include "track/track_metrics.h"

TrackLoad RunTrackPipeline(Track& track, const TrackSource& source) {
  TrackLoad load = LoadTrack(track, source);
  // A repeated load left the table as the load before wrote it: what was computed from it
  // stands.
  if (load.repeated && track.computed && track.computedVersion == load.version) return load;
  ComputeTrackMetrics(track, load.count);
  AccumulateSpeedBands(track, WalkOfTrack(track, 0));
  // A load that read no track keeps the version of the track before it, whose figures were just
  // replaced by those of no fixes: they belong to no version now.
  track.computed = IsTrack(load);
  track.computedVersion = load.version;
  return load;
}
