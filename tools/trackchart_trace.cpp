// trackchart-trace [--table] [RUNS]: loads plt.plt from the working directory RUNS times
// (default 1), each time as a window message does, writing the trace of every load to standard
// output. The trace is the program's own, byte for byte; the tests compare against it and the
// instruction count runs it. With --table, the track table's entries and the band totals of the
// last load follow, each value as the 16 hexadecimal digits of its bits. A trace that cannot be
// written whole is an error: status 1, with the reason.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "track/speed_bands.h"
#include "track/track_pipeline.h"
#include "track/track_table.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include "platform/linux/standard_descriptors.h"
#endif

namespace {

int writeError = 0;  // errno of the first write that failed

void Written(bool ok) {
  if (!ok && writeError == 0) writeError = errno != 0 ? errno : EIO;
}

// The trace goes to standard output as the program's would, each load's flushed as it ends.
void WriteTrace(const char* bytes, std::size_t size, bool loadEnds) {
  errno = 0;
  if (size != 0) Written(std::fwrite(bytes, 1, size, stdout) == size);
  if (loadEnds) Written(std::fflush(stdout) == 0);
}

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
#if defined(_WIN32)
  // The trace is the same bytes on every system: no CR before each LF.
  if (_get_osfhandle(_fileno(stdout)) >= 0) _setmode(_fileno(stdout), _O_BINARY);
#else
  OpenMissingStandardDescriptors();
#endif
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
  SetTrackTraceWriter(WriteTrace);
  int n = 0;
  for (long run = 0; run < runs; ++run) {
    TrackLoad load = RunTrackPipeline();
    if (load.status == kTrackOpenFailed || load.status == kTrackNotRegular) {
#if defined(_WIN32)
      const char* reason = load.status == kTrackNotRegular ? "not a regular file" : "cannot open";
#else
      const char* reason =
          load.status == kTrackNotRegular ? "not a regular file" : std::strerror(load.error);
#endif
      std::fprintf(stderr, "trackchart-trace: can't open %s: %s\n", kTrackFileName, reason);
      return 1;
    }
    n = load.count;
  }
  if (table) PrintTable(n);
  errno = 0;
  Written(std::fflush(stdout) == 0 && !std::ferror(stdout));
  if (writeError != 0) {
    std::fprintf(stderr, "trackchart-trace: cannot write the trace: %s\n",
                 std::strerror(writeError));
    return 1;
  }
  return 0;
}
