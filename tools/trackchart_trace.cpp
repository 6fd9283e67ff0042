// trackchart-trace [--table] [RUNS]: loads plt.plt from the working directory RUNS times
// (default 1), each time as a window message does, writing the trace of every load to standard
// output. The trace is the program's own, byte for byte; the tests compare against it and the
// instruction count runs it. With --table, the track table's entries and the band totals of the
// last load follow, each value as the 16 hexadecimal digits of its bits.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "track/speed_bands.h"
#include "track/track_pipeline.h"
#include "track/track_table.h"

namespace {

void PrintBits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  std::printf(" %016" PRIx64, bits);
}

void PrintTable(int n) {
  std::printf("\ntable %d\n", n);
  for (int i = 0; i < n; ++i) {
    const TrackPoint& point = TrackTable[i];
    for (double value : {point.latitudeDeg, point.longitudeDeg, point.altitudeM, point.dateDays,
                         point.segmentKm, point.distanceKm, point.elapsedHours, point.speedKmh}) {
      PrintBits(value);
    }
    std::printf("\n");
  }
  std::printf("bands");
  for (double hours : SpeedBandTotals) PrintBits(hours);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  bool table = argc > 1 && std::strcmp(argv[1], "--table") == 0;
  if (table) {
    --argc;
    ++argv;
  }
  long runs = 1;
  if (argc > 2) {
    std::fputs("usage: trackchart-trace [--table] [RUNS]\n", stderr);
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
  int n = 0;
  for (long run = 0; run < runs; ++run) {
    TrackLoad load = RunTrackPipeline();
    if (load.status == kTrackOpenFailed) {
      std::fprintf(stderr, "trackchart-trace: can't open %s\n", kTrackFileName);
      return 1;
    }
    n = load.count;
  }
  if (table) PrintTable(n);
  return 0;
}
