#include "track/track_pipeline.h"

#include "track/speed_bands.h"
#include "track/track_metrics.h"

TrackLoad RunTrackPipeline(const TrackSource& source) {
  TrackLoad load = LoadTrack(source);
  ComputeTrackMetrics(load.count);
  AccumulateSpeedBands(load.count);
  return load;
}
