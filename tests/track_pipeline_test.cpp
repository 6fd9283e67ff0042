// The pipeline as the window runs it on every message: whole walks of today's loggers, and
// loads of the same bytes repeated.
#include "track/track_pipeline.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"
#include "track/speed_bands.h"
#include "track/track.h"

namespace {

using TrackPipeline = ScratchDirTest;

// What one run of the pipeline leaves behind.
struct PipelineRun {
  TrackLoad load;
  std::string trace;
  std::vector<TrackPoint> table;  // the entries any case here writes
  std::vector<double> bands;
};

constexpr int kEntriesCompared = 16;

PipelineRun RunOnce(Track& track) {
  PipelineRun run;
  {
    TraceCapture trace(track);
    run.load = RunTrackPipeline(track);
    run.trace = trace.Text();
  }
  run.table.assign(track.table, track.table + kEntriesCompared);
  run.bands.assign(track.bandTotals, track.bandTotals + kSpeedBandCount);
  return run;
}

// The same bits, not-a-number among them.
bool SameBits(const PipelineRun& a, const PipelineRun& b) {
  return a.load.count == b.load.count && a.load.status == b.load.status &&
         a.load.limitReached == b.load.limitReached && a.load.fixesInFile == b.load.fixesInFile &&
         a.load.byteLimitReached == b.load.byteLimitReached && a.trace == b.trace &&
         std::memcmp(a.table.data(), b.table.data(), sizeof(TrackPoint) * kEntriesCompared) == 0 &&
         std::memcmp(a.bands.data(), b.bands.data(), sizeof(double) * kSpeedBandCount) == 0;
}

void FillTable(Track& track) {
  for (int i = 0; i < kEntriesCompared; ++i) track.table[i] = {-1, -2, -3, -4, -5, -6, -7, -8, -9};
}

// Files that exercise every way a load ends and every field a short line keeps.
struct FileCase {
  const char* name;
  std::string bytes;
};
std::vector<FileCase> FileCases() {
  const std::string walk = PltFile({"40,116,0,100,40000", "40.01,116,0,100,40000.125",
                                    "40.02,116.01,0,,40000.25", "40.03,116.02", ""});
  return {
      {"a walk with short lines", walk},
      {"without fixes", PltFile({})},
      {"empty", ""},
      {"no line feed at the end", walk + "40.04,116,0,0,40000.5"},
      {"0x1A ends it", walk + "\x1A" + "40.04,116,0,0,40000.5\n"},
      {"an overlong line ends it", walk + std::string(kMaxLineBytes + 10, 'x') + "\n1,2,0,3,4\n"},
      {"coincident fixes", PltFile({"40,116,0,0,40000", "40,116,0,0,40000", "40,116,0,0,40000"})},
      {"blank lines only", std::string(100, '\n')},
  };
}

// With loads kept, the second load of the same file repeats the first: the same trace, table
// and band totals, bit for bit, as a second full load from the same table gives.
TEST_F(TrackPipeline, ARepeatedLoadEqualsAFullLoad) {
  for (const FileCase& c : FileCases()) {
    WriteFile("plt.plt", c.bytes);
    KeepTrackLoads(track, false);
    FillTable(track);
    RunOnce(track);
    PipelineRun full = RunOnce(track);
    EXPECT_FALSE(full.load.repeated) << c.name;

    KeepTrackLoads(track, true);
    FillTable(track);
    PipelineRun first = RunOnce(track);
    PipelineRun repeated = RunOnce(track);
    EXPECT_FALSE(first.load.repeated) << c.name << ": the first load reads in full";
    EXPECT_TRUE(repeated.load.repeated) << c.name;
    EXPECT_EQ(repeated.load.version, first.load.version) << c.name;
    EXPECT_TRUE(SameBits(repeated, full)) << c.name;
    EXPECT_EQ(repeated.trace, full.trace) << c.name;
    KeepTrackLoads(track, false);
  }
}

// Any change of the bytes, anywhere, makes a full load: the result is the one a full load
// gives after the same load before it.
TEST_F(TrackPipeline, AnyChangeOfTheBytesLoadsInFull) {
  const std::string walk = PltFile({"40,116,0,100,40000", "40.01,116,0,100,40000.125",
                                    "40.02,116.01,0,100,40000.25", "40.03,116.02"});
  std::string big = PltFile({});
  for (int i = 0; i < 20000; ++i) big += "40," + std::to_string(116 + i * 1e-5) + ",0,0,40000\n";
  struct Change {
    const char* name;
    std::string before;
    std::string after;
  };
  const Change changes[] = {
      {"the first byte", walk, "5" + walk.substr(1)},
      {"a fix", walk, walk.substr(0, walk.size() - 3) + "3\r\n"},
      {"a byte past the first read", big, big.substr(0, 70000) + "9" + big.substr(70001)},
      {"the last byte", big, big.substr(0, big.size() - 1) + "5"},
      {"a line more", walk, walk + "1,2,0,3,4\n"},
      {"a byte more", walk, walk + "1"},
      {"cut short", walk, walk.substr(0, walk.size() - 10)},
      {"emptied", walk, ""},
      {"XML now", walk, "<gpx>\n" + walk},
  };
  for (const Change& c : changes) {
    KeepTrackLoads(track, false);
    FillTable(track);
    WriteFile("plt.plt", c.before);
    RunOnce(track);
    WriteFile("plt.plt", c.after);
    PipelineRun full = RunOnce(track);

    KeepTrackLoads(track, true);
    FillTable(track);
    WriteFile("plt.plt", c.before);
    PipelineRun before = RunOnce(track);
    WriteFile("plt.plt", c.after);
    PipelineRun after = RunOnce(track);
    EXPECT_FALSE(after.load.repeated) << c.name;
    EXPECT_NE(after.load.version, before.load.version) << c.name;
    EXPECT_TRUE(SameBits(after, full)) << c.name;
    // And the changed file is the one kept now, if it read to its end, fixes or none.
    const bool kept = after.load.status == kTrackLoaded || after.load.status == kTrackNoFixes;
    EXPECT_EQ(RunOnce(track).load.repeated, kept) << c.name;
    KeepTrackLoads(track, false);
  }
}

// Repeating needs the table as the kept load left it and a trace to write again: a clear, a
// load from memory or a trace that was not kept make the next load a full one, of the same
// version while the bytes are the same.
TEST_F(TrackPipeline, RepeatsOnlyWhatItKept) {
  WriteFile("plt.plt", PltFile({"40,116,0,100,40000", "40.01,116,0,100,40000.125"}));
  KeepTrackLoads(track, true);
  RunOnce(track);

  ClearTrackTable(track);
  PipelineRun afterClear = RunOnce(track);
  EXPECT_FALSE(afterClear.load.repeated) << "after a clear";

  const std::string bytes = ReadFile("plt.plt");
  LoadTrack(track, TrackBytes(bytes.data(), bytes.size()));
  PipelineRun afterMemory = RunOnce(track);
  EXPECT_FALSE(afterMemory.load.repeated) << "after a load from memory";

  SetTrackTraceStream(track, nullptr);
  ForgetLastLoad(track);
  RunTrackPipeline(track);  // kept without its trace
  PipelineRun traced = RunOnce(track);
  EXPECT_FALSE(traced.load.repeated) << "a trace to write that was not kept";
  EXPECT_TRUE(SameBits(traced, afterClear));
  const std::uint64_t version = traced.load.version;
  SetTrackTraceStream(track, nullptr);
  TrackLoad untraced = RunTrackPipeline(track);
  EXPECT_TRUE(untraced.repeated) << "no trace is wanted: none is needed";
  EXPECT_EQ(untraced.version, version);
  SetTrackTraceStream(track, stdout);
  KeepTrackLoads(track, false);
  EXPECT_FALSE(RunOnce(track).load.repeated) << "keeping is off";
}

// A load of another name that reads no track between two loads of the same file (a window
// offered a drop it keeps out): the second still gives the first's figures, whether it repeats
// the first or reads in full.
TEST_F(TrackPipeline, ALoadThatReadsNoTrackLeavesTheFiguresOfTheTrack) {
  WriteFile("plt.plt", PltFile({"40,116,0,100,40000", "40.15,116,0,100,40000.125",
                                "40.151,116,0,100,40000.25"}));
  WriteFile("walk.gpx", "<gpx>\n</gpx>\n");
  WriteFile("README.md",
            "# A walk\n\nThe walk of\n2024-05-01, in\nthe hills.\n\n1. Start\n2. Go\n");
  ASSERT_EQ(mkdir("folder.plt", 0755), 0);
  for (const char* other : {"missing.plt", "walk.gpx", "folder.plt", "README.md"}) {
    for (bool keeping : {true, false}) {
      KeepTrackLoads(track, keeping);
      FillTable(track);
      PipelineRun first = RunOnce(track);
      ASSERT_GT(first.bands[kBand5To6], 0) << other;
      TrackLoad none = RunTrackPipeline(track, TrackFile(other));
      EXPECT_NE(none.status, kTrackLoaded) << other;
      PipelineRun again = RunOnce(track);
      EXPECT_TRUE(SameBits(again, first)) << other << (keeping ? ", loads kept" : "");
      KeepTrackLoads(track, false);
    }
  }
}

// A logger that writes a fix every second: a walk of two hours, 7201 fixes, half an hour at
// 3.5 km/h, an hour at 4.5 km/h and half an hour at 5.5 km/h, due north along a meridian.
TEST_F(TrackPipeline, AOneHertzWalkOfTwoHoursCountsWhole) {
  // Degrees of latitude per kilometre on the sphere of the metrics: 180 / (6371.004 x 3.1415926).
  const double degreesPerKm = 180 / (6371.004 * 3.1415926);
  std::string text = PltFile({});
  double latitude = 40;
  char line[128];
  for (int second = 0; second <= 7200; ++second) {
    std::snprintf(line, sizeof line, "%.10f,116.3,0,150,%.12f\r\n", latitude,
                  40000.375 + second / 86400.0);
    text += line;
    const double kmh = second < 1800 ? 3.5 : second < 5400 ? 4.5 : 5.5;
    latitude += kmh / 3600 * degreesPerKm;
  }
  WriteFile("plt.plt", text);
  SetTrackTraceStream(track, nullptr);
  TrackLoad load = RunTrackPipeline(track);
  SetTrackTraceStream(track, stdout);
  EXPECT_EQ(load.count, 7201);
  EXPECT_FALSE(load.limitReached);
  EXPECT_EQ(load.fixesInFile, 7201);
  // 2 hours; 0.5 x 3.5 + 1 x 4.5 + 0.5 x 5.5 = 9 km; 4.5 km/h. The law of cosines on steps of
  // about a metre, where its cosine lies within 1e-10 of 1, measures them to about 1e-4.
  EXPECT_NEAR(TrackTotalHours(track, FirstEntries(load.count)), 2, 1e-9);
  EXPECT_NEAR(TrackTotalKm(track, FirstEntries(load.count)), 9, 9 * 2e-4);
  EXPECT_NEAR(AverageSpeedKmh(track, FirstEntries(load.count)), 4.5, 4.5 * 2e-4);
  const double hours[kSpeedBandCount] = {0, 0.5, 1, 0.5, 0, 0, 0};
  const double shares[kSpeedBandCount] = {0, 25, 50, 25, 0, 0, 0};
  for (int band = 0; band < kSpeedBandCount; ++band) {
    EXPECT_NEAR(track.bandTotals[band], hours[band], 1e-9) << "band " << band;
    EXPECT_NEAR(SpeedBandSharePercent(track, band, FirstEntries(load.count)), shares[band], 1e-6)
        << "band " << band;
  }
}

// The logger's restart after a bus ride: the ride adds no distance, and its half hour counts
// as standing. Without the flag the ride is 10 km at 20 km/h.
TEST_F(TrackPipeline, ALoggersRestartAddsNoDistance) {
  struct Case {
    bool flagged;
    double km;
    double fastest;   // hours at v >= 6
    double standing;  // hours at v < 0.5
  };
  for (const Case& c : {Case{true, 9, 0, 0.5}, Case{false, 19, 0.5, 0}}) {
    WriteFile("plt.plt", BusRidePlt(c.flagged));
    SetTrackTraceStream(track, nullptr);
    TrackLoad load = RunTrackPipeline(track);
    SetTrackTraceStream(track, stdout);
    ASSERT_EQ(load.status, kTrackLoaded);
    ASSERT_EQ(load.count, 122);
    EXPECT_NEAR(TrackTotalHours(track, FirstEntries(load.count)), 2.5, 1e-9) << c.flagged;
    EXPECT_NEAR(TrackTotalKm(track, FirstEntries(load.count)), c.km, 1e-5) << c.flagged;
    EXPECT_NEAR(track.bandTotals[kBandAtLeast6], c.fastest, 1e-9) << c.flagged;
    EXPECT_NEAR(track.bandTotals[kBand4To5], 2, 1e-9) << c.flagged;
    EXPECT_NEAR(track.bandTotals[kBandBelowHalf], c.standing, 1e-9) << c.flagged;
  }
}

// An hour at one spot, a fix a second, adds nothing to the walk.
TEST_F(TrackPipeline, AnHourAtOneSpotAddsNoDistance) {
  std::string text = PltFile({});
  char line[128];
  for (int second = 0; second <= 3600; ++second) {
    std::snprintf(line, sizeof line, "39.98151,116.318417,0,150,%.12f\n",
                  40000.375 + second / 86400.0);
    text += line;
  }
  WriteFile("plt.plt", text);
  SetTrackTraceStream(track, nullptr);
  TrackLoad load = RunTrackPipeline(track);
  SetTrackTraceStream(track, stdout);
  ASSERT_EQ(load.count, 3601);
  EXPECT_EQ(TrackTotalKm(track, FirstEntries(load.count)), 0);
  EXPECT_NEAR(track.bandTotals[kBandBelowHalf], 1, 1e-9);
}

// A clear sets back what loads wrote, however many entries that was, and nothing it need not.
TEST_F(TrackPipeline, AClearSetsBackEveryEntryLoadsWrote) {
  std::string text = PltFile({});
  for (int i = 1; i <= 3000; ++i) text += std::to_string(i) + "," + std::to_string(i) + ",0,1,2\n";
  WriteFile("plt.plt", text);
  SetTrackTraceStream(track, nullptr);
  RunTrackPipeline(track);
  WriteFile("plt.plt", PltFile({"1,2,0,3,4"}));
  RunTrackPipeline(track);
  SetTrackTraceStream(track, stdout);
  ClearTrackTable(track);
  const TrackPoint zero{};
  for (int i = 0; i < 3001; ++i) {
    ASSERT_EQ(std::memcmp(&track.table[i], &zero, sizeof zero), 0) << "entry " << i;
  }
}

}  // namespace
