// The batch runner of trackchart-export: the tracks of a run spread over workers, each with a
// Track of its own, and all they say and make taken in the order of the tracks, so that the
// output is the same bytes, in the same order, whatever the number of workers.
#pragma once

#include <cerrno>
#include <cstddef>
#include <functional>
#include <new>
#include <string>

#include "tools/export_messages.h"
#include "tools/export_options.h"
#include "track/track.h"

// Runs work for the track; false, with the reason, when the memory ran out on the way (what it
// was writing is removed as its output goes).
template <typename Work>
bool WithinMemory(const std::string& name, Work work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    Report(name, "not enough memory", ENOMEM);
    return false;
  }
}

// Runs the pipeline on the track, from a table as empty as a new one's, so that every track of a
// batch reads as if it were alone; false, with the reason, when it cannot. What is odd about it
// (cut, time running backwards) is said.
// Its walks end at options.walkGapHours.
bool LoadForBatch(Track& track, const std::string& name, const Options& options, TrackLoad* loaded);

// The walks of a loaded track the run writes, from 0: all of them, or the one --walk names.
// False, with the reason, when the track has no such walk.
bool WalksToWrite(const Track& track, const std::string& name, const Options& options, int* first,
                  int* last);

// A worker's step for track number item: given its loaded Track, returns whether the track is
// taken (false makes the status 1). Runs on any worker, with its messages held for their turn.
using TakeTrack = std::function<bool(std::size_t item, const Track& track, const TrackLoad& load)>;
// Runs on the calling thread for each track in order, once it is done and its messages said.
using FinishTrack = std::function<void(std::size_t item)>;

// Loads every track of the run on options.jobs workers and hands each to take; then, in the
// order of the tracks, says what each said, calls finish and moves the progress line on.
// Returns 1 when a track could not be loaded or was not taken, else 0.
int RunBatch(const Options& options, const TakeTrack& take, const FinishTrack& finish = {});

// The same, for work that decides itself whether to load its track (refused: no load at all).
using WorkOnTrack = std::function<bool(std::size_t item, Track& track)>;
int RunBatchWork(const Options& options, const WorkOnTrack& work, const FinishTrack& finish);
