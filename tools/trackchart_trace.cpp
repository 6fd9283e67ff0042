// trackchart-trace [RUNS]: loads plt.plt from the working directory RUNS times (default 1), each
// time as a window message does, writing the trace of every load to standard output. The trace
// is the program's own, byte for byte; the tests compare against it and the instruction count
// runs it.
#include <cstdio>
#include <cstdlib>

#include "track/track_pipeline.h"

int main(int argc, char** argv) {
  long runs = 1;
  if (argc > 2) {
    std::fputs("usage: trackchart-trace [RUNS]\n", stderr);
    return 2;
  }
  if (argc == 2) {
    char* end = nullptr;
    runs = std::strtol(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || runs < 0) {
      std::fputs("trackchart-trace: RUNS must be a whole number\n", stderr);
      return 2;
    }
  }
  for (long run = 0; run < runs; ++run) {
    if (RunTrackPipeline().status == kTrackOpenFailed) {
      std::fprintf(stderr, "trackchart-trace: can't open %s\n", kTrackFileName);
      return 1;
    }
  }
  return 0;
}
