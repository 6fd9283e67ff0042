// The work every window message starts with, from the track file to the band totals.
#pragma once

#include "track/track_reader.h"

// LoadTrack, then ComputeTrackMetrics over the fixes it read (which finds the walks) and
// AccumulateSpeedBands over the first walk. A source
// that cannot be opened counts as a track of no fixes; reporting it is the caller's. A load that
// repeated the one before, whose values were computed here, is not computed again.
TrackLoad RunTrackPipeline(Track& track, const TrackSource& source = TrackFile());
