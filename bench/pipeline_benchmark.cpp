// Google Benchmark of the per-message pipeline on plt.plt in the working directory (or on
// the file named by TRACKCHART_BENCH_TRACK), with the trace going to /dev/null.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "track/speed_bands.h"
#include "track/track_pipeline.h"

namespace {

const char* TrackPath() {
  const char* path = std::getenv("TRACKCHART_BENCH_TRACK");
  return path != nullptr ? path : kTrackFileName;
}

void RunPipeline(benchmark::State& state, bool tracing) {
  std::FILE* sink = std::fopen("/dev/null", "w");
  SetTrackTraceStream(tracing ? sink : nullptr);
  int n = 0;
  for (auto _ : state) {
    TrackLoad load = RunTrackPipeline(TrackFile(TrackPath()));
    if (load.status != kTrackLoaded) {
      state.SkipWithError("cannot read the track");
      break;
    }
    n = load.count;
    benchmark::DoNotOptimize(SpeedBandTotals);
  }
  state.counters["fixes"] = n;
  state.SetItemsProcessed(state.iterations() * n);
  SetTrackTraceStream(stdout);
  std::fclose(sink);
}

void BM_PipelineWithTrace(benchmark::State& state) {
  RunPipeline(state, true);
}
void BM_PipelineWithoutTrace(benchmark::State& state) {
  RunPipeline(state, false);
}

BENCHMARK(BM_PipelineWithTrace);
BENCHMARK(BM_PipelineWithoutTrace);

}  // namespace

BENCHMARK_MAIN();
