// pipeline-bench RUNS: runs the per-message track pipeline (load with its trace on standard
// output, metrics, bands) RUNS times on plt.plt in the working directory.
#include <cstdio>
#include <cstdlib>

#include "track/speed_bands.h"
#include "track/track_metrics.h"
#include "track/track_reader.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: pipeline-bench RUNS\n", stderr);
    return 2;
  }
  char* end = nullptr;
  long runs = std::strtol(argv[1], &end, 10);
  if (*end != '\0' || runs < 0) {
    std::fputs("pipeline-bench: RUNS must be a whole number\n", stderr);
    return 2;
  }
  for (long run = 0; run < runs; ++run) {
    int n = LoadTrack();
    ComputeTrackMetrics(n);
    AccumulateSpeedBands(n);
  }
  return 0;
}
