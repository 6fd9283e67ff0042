/*
 * Runs a step for each track of a run on several workers and puts what the steps say back into
 * track order. RunBatch wraps the caller's step in LoadForBatch and passes it to RunBatchWork,
 * whose workers fill one outcome slot per track; the ordered side then says and empties that slot.
 */
#include "tools/export_batch.h"

#include <memory>
#include <vector>

#include "chart/load_message.h"
#include "platform/workers.h"
#include "tools/export_messages.h"
#include "track/track_metrics.h"
#include "track/track_pipeline.h"

bool LoadForBatch(Track& track, const std::string& name, const Options& options,
                  TrackLoad* loaded) {
  // A worker's Track serves one item after another, so the previous track's table has to go before
  // the pipeline fills it.
  ClearTrackTable(track);
  SetWalkGap(track, options.walkGapHours);
  TrackLoad load = RunTrackPipeline(track, TrackFile(name.c_str()));
  *loaded = load;
  // The caller's TrackLoad is filled by now, on failure too. Only this check refuses the track;
  // the oddities below are just said.
  if (load.status != kTrackLoaded) {
    Report(name, LoadProblem(load, name).c_str(), 0);
    return false;
  }
  if (load.limitReached) {
    Say("trackchart-export: %s: more than %d fixes; the first %d are used\n", name.c_str(),
        kMaxTrackPoints, kMaxTrackPoints);
  }
  if (load.byteLimitReached) {
    Say("trackchart-export: %s: only its first %zu MiB are read\n", name.c_str(),
        kMaxTrackBytes >> 20);
  }
  if (load.endsEarly) Say("trackchart-export: %s: %s\n", name.c_str(), EndsEarlyNote(load).c_str());
  for (const std::string& note : LeftOutNotes(track)) {
    Say("trackchart-export: %s: %s\n", name.c_str(), note.c_str());
  }
  if (track.loneFixesLeftOut > 0) {
    Say("trackchart-export: %s: %s\n", name.c_str(), LoneFixesNote(track).c_str());
  }
  // The figures stand as computed, negative hours and shares beyond 100 % among them; the
  // reader is told where they come from, for each walk where time runs backwards.
  for (int k = 0; k < track.walkCount; ++k) {
    const int backwards = FirstFixBackInTime(track, WalkOfTrack(track, k));
    if (backwards <= 0) continue;
    const std::string walk =
        track.walkCount > 1 ? " in walk " + std::to_string(k + 1) : std::string();
    Say("trackchart-export: %s: %s%s (line %d): its hours, shares and speeds are negative or "
        "beyond 100 %%\n",
        name.c_str(), TimeRunsBackwardsNote(backwards).c_str(), walk.c_str(), backwards + 7);
  }
  return true;
}

bool WalksToWrite(const Track& track, const std::string& name, const Options& options, int* first,
                  int* last) {
  // With no walks at all this gives 0 and -1, so a loop from first to last runs zero times and the
  // call still succeeds.
  if (options.walk == 0) {
    *first = 0;
    *last = track.walkCount - 1;
    return true;
  }
  if (options.walk > track.walkCount) {
    Report(
        name,
        ("holds " + std::to_string(track.walkCount) + (track.walkCount == 1 ? " walk" : " walks") +
         ": no walk " + std::to_string(options.walk))
            .c_str(),
        0);
    return false;
  }
  *first = *last = options.walk - 1;
  return true;
}

int RunBatchWork(const Options& options, const WorkOnTrack& work, const FinishTrack& finish) {
  const std::size_t count = options.tracks.size();
  // What each track's step said and whether it was taken, kept until its turn.
  struct Outcome {
    std::string messages;
    bool taken = false;
  };
  // Sized before the workers start and never grown, so each item's step writes to its own slot
  // without a lock.
  std::vector<Outcome> outcomes(count);
  std::vector<TrackHolder> tracks(static_cast<std::size_t>(options.jobs));
  int status = 0;
  Progress progress = StartProgress(count);
  RunWorkersInOrder(
      options.jobs, count,
      [&](int worker, std::size_t item) {
        Outcome& outcome = outcomes[item];
        // The holder is per thread, so the worker itself sets and clears it. WithinMemory turns a
        // failed allocation into false, so the clearing below is still reached.
        HoldMessages(&outcome.messages);
        const std::string& name = options.tracks[item];
        outcome.taken = WithinMemory(name, [&] {
          TrackHolder& track = tracks[static_cast<std::size_t>(worker)];
          // Made at the worker's first item, inside WithinMemory: if that runs out of memory, the
          // holder stays null and the worker's next item tries again.
          if (track == nullptr) {
            track = NewTrack();
            SetTrackTraceStream(*track, nullptr);
          }
          return work(item, *track);
        });
        HoldMessages(nullptr);
      },
      [&](std::size_t item) {
        Outcome& outcome = outcomes[item];
        // Passed as an argument because the held text may contain percent signs, which Say would
        // otherwise read as a format.
        if (!outcome.messages.empty()) Say("%s", outcome.messages.c_str());
        // Swapping with an empty string gives the buffer back now; clear() could keep its capacity
        // until the batch ends.
        std::string().swap(outcome.messages);
        if (!outcome.taken) status = 1;
        // The workers go on while this runs: the memory running out here ends this track's
        // part, named, not the batch.
        if (finish && !WithinMemory(options.tracks[item], [&] {
              finish(item);
              return true;
            })) {
          status = 1;
        }
        ShowProgress(progress, item + 1);
      });
  EndProgress(progress);
  return status;
}

int RunBatch(const Options& options, const TakeTrack& take, const FinishTrack& finish) {
  return RunBatchWork(
      options,
      [&](std::size_t item, Track& track) {
        TrackLoad load{};
        return LoadForBatch(track, options.tracks[item], options, &load) && take(item, track, load);
      },
      finish);
}
