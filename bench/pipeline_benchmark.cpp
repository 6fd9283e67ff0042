// Google Benchmark of the per-message pipeline on plt.plt in the working directory (or on
// the file named by TRACKCHART_BENCH_TRACK), with the trace going to /dev/null.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "track/speed_bands.h"
#include "track/track.h"
#include "track/track_pipeline.h"

namespace {

const char* TrackPath() {
  const char* path = std::getenv("TRACKCHART_BENCH_TRACK");
  return path != nullptr ? path : kTrackFileName;
}

// With keep, loads are kept as the window keeps them: the file does not change, so every load
// after the first repeats the one before.
void RunPipeline(benchmark::State& state, bool tracing, bool keep = false) {
  std::FILE* sink = std::fopen("/dev/null", "w");
  const TrackHolder track = NewTrack();
  SetTrackTraceStream(*track, tracing ? sink : nullptr);
  KeepTrackLoads(*track, keep);
  int n = 0;
  for (auto _ : state) {
    TrackLoad load = RunTrackPipeline(*track, TrackFile(TrackPath()));
    if (load.status != kTrackLoaded) {
      state.SkipWithError("cannot read the track");
      break;
    }
    n = load.count;
    benchmark::DoNotOptimize(track->bandTotals);
  }
  state.counters["fixes"] = n;
  state.SetItemsProcessed(state.iterations() * n);
  std::fclose(sink);
}

void BM_PipelineWithTrace(benchmark::State& state) {
  RunPipeline(state, true);
}
void BM_PipelineWithoutTrace(benchmark::State& state) {
  RunPipeline(state, false);
}

void BM_RepeatedMessageWithTrace(benchmark::State& state) {
  RunPipeline(state, true, true);
}

BENCHMARK(BM_PipelineWithTrace);
BENCHMARK(BM_PipelineWithoutTrace);
BENCHMARK(BM_RepeatedMessageWithTrace);

}  // namespace

BENCHMARK_MAIN();
