// trackchart-trace [--table] [--keep] [--] [RUNS]: loads plt.plt from the working directory
// RUNS times (default 1), each time as a window message does, writing the trace of every load
// to standard output. Each load reads in full unless --keep keeps them as the window does,
// where a load of the same bytes repeats the one before. The trace is the program's own, byte for
// byte; the tests compare against it and the instruction count runs it. With --table, the track
// table's entries and the band totals of the last load follow, each value as the 16 hexadecimal
// digits of its bits. A track that cannot be read, and a trace that cannot be written whole
// (standard output closed among them), are errors: status 1, with the reason.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "chart/load_message.h"
#include "platform/tool_files.h"
#include "track/speed_bands.h"
#include "track/track.h"
#include "track/track_pipeline.h"

namespace {

// Notes the errno of the first write that failed in *writeError.
void Written(bool ok, int* writeError) {
  if (!ok && *writeError == 0) *writeError = errno != 0 ? errno : EIO;
}

// The trace goes to standard output as the program's would, each load's flushed as it ends;
// context is the first failure's errno.
void WriteTrace(void* context, const char* bytes, std::size_t size, bool loadEnds) {
  int* writeError = static_cast<int*>(context);
  errno = 0;
  if (size != 0) Written(std::fwrite(bytes, 1, size, stdout) == size, writeError);
  if (loadEnds) Written(std::fflush(stdout) == 0, writeError);
}

void PrintBits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  std::printf(" %016" PRIx64, bits);
}

void PrintTable(const Track& track, int n) {
  std::printf("\ntable %d\n", n);
  for (int i = 0; i < n; ++i) {
    const TrackPoint& point = track.table[i];
    for (double value : {point.latitudeDeg, point.longitudeDeg, point.altitudeM, point.dateDays,
                         point.segmentKm, point.distanceKm, point.elapsedHours, point.speedKmh}) {
      PrintBits(value);
    }
    std::printf("\n");
  }
  std::printf("bands");
  for (double hours : track.bandTotals) PrintBits(hours);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  // The trace is the same bytes on every system: no CR before each LF on Windows.
  PrepareToolProcess();
  bool table = false;
  bool keep = false;
  const char* runsText = nullptr;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    if (options && std::strcmp(argv[i], "--") == 0) {
      options = false;
    } else if (options && std::strcmp(argv[i], "--table") == 0) {
      table = true;
    } else if (options && std::strcmp(argv[i], "--keep") == 0) {
      keep = true;
    } else if (runsText == nullptr && (!options || argv[i][0] != '-' || argv[i][1] == '\0')) {
      runsText = argv[i];
    } else {
      std::fputs("usage: trackchart-trace [--table] [--keep] [--] [RUNS]\n", stderr);
      return 2;
    }
  }
  long runs = 1;
  if (runsText != nullptr) {
    char* end = nullptr;
    runs = std::strtol(runsText, &end, 10);
    if (end == runsText || *end != '\0' || runs < 0) {
      std::fputs("trackchart-trace: RUNS must be a whole number\n", stderr);
      return 2;
    }
  }
  if (StandardOutputIsClosed()) {
    std::fputs("trackchart-trace: standard output is closed: the trace would be lost\n", stderr);
    return 1;
  }
  // The trace written into the track would make every load read a longer file.
  if (StandardOutputIsFile(kTrackFileName)) {
    std::fprintf(stderr,
                 "trackchart-trace: standard output is %s, the track it reads: send it "
                 "elsewhere\n",
                 kTrackFileName);
    return 2;
  }
  const TrackHolder track = NewTrack();
  KeepTrackLoads(*track, keep);
  int writeError = 0;
  SetTrackTraceWriter(*track, WriteTrace, &writeError);
  int n = 0;
  for (long run = 0; run < runs; ++run) {
    const TrackLoad load = RunTrackPipeline(*track);
    if (load.status != kTrackLoaded) {
      std::fprintf(stderr, "trackchart-trace: %s: %s\n", kTrackFileName,
                   LoadProblem(load, kTrackFileName).c_str());
      return 1;
    }
    // What is to be known of the file, said once, of its first load.
    if (run == 0) {
      if (load.byteLimitReached) {
        std::fprintf(stderr, "trackchart-trace: %s: only its first %zu MiB are read\n",
                     kTrackFileName, kMaxTrackBytes >> 20);
      }
      if (load.endsEarly) {
        std::fprintf(stderr, "trackchart-trace: %s: %s\n", kTrackFileName,
                     EndsEarlyNote(load).c_str());
      }
      for (const std::string& note : LeftOutNotes(*track)) {
        std::fprintf(stderr, "trackchart-trace: %s: %s\n", kTrackFileName, note.c_str());
      }
    }
    n = load.count;
  }
  if (table) PrintTable(*track, n);
  errno = 0;
  Written(std::fflush(stdout) == 0 && !std::ferror(stdout), &writeError);
  if (writeError != 0) {
    std::fprintf(stderr, "trackchart-trace: cannot write the trace: %s\n",
                 std::strerror(writeError));
    return 1;
  }
  return 0;
}
