// Runs the pipeline over real GPS tracks, when they are present beside the project.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"
#include "tools/stats_csv.h"
#include "track/speed_bands.h"
#include "track/track.h"
#include "track/track_metrics.h"
#include "track/track_pipeline.h"

namespace {

// GTEST_SKIP returns from the function it stands in, so this has to be a macro: from a helper
// function the test itself would carry on with an empty list.
#define REQUIRE_REAL_TRACKS(paths)                                                      \
  if ((paths).empty()) {                                                                \
    GTEST_SKIP() << "no real tracks in " TRACKCHART_REAL_TRACKS ", nothing to compare"; \
  }

class RealTracks : public ScratchDirTest {};

TEST_F(RealTracks, LoadWithinTheLimitAndMeasureFiniteDistances) {
  std::vector<std::string> paths = RealTrackPaths();
  REQUIRE_REAL_TRACKS(paths);
  const std::string limit = "please constract your point number less  than 5000";
  for (const std::string& path : paths) {
    std::string text = ReadFile(path);
    std::size_t lines = 0;
    // Counts line feeds, so a last line without one is not counted as a fix.
    for (char c : text) lines += c == '\n';
    TraceCapture trace(track);
    TrackLoad load = RunTrackPipeline(track, TrackFile(path.c_str()));
    ASSERT_EQ(load.status, kTrackLoaded) << path;
    // Six header lines come before the first fix: 106 line feeds make 100 fixes.
    int fixes = static_cast<int>(lines) - 6;
    EXPECT_EQ(load.count, fixes < kMaxTrackPoints ? fixes : kMaxTrackPoints) << path;
    EXPECT_EQ(load.fixesInFile, fixes) << path;
    // The CSV row names both: the fixes used, and the fix lines of the file last.
    std::string record = StatsCsvRecord(path, TotalsOfWalk(track, FirstEntries(load.count)),
                                        load.fixesInFile, false);
    // The leading comma keeps a count of 100 from matching inside 2100.
    const std::string end = "," + std::to_string(fixes) + ",,";  // read to its end
    EXPECT_NE(record.find(end), std::string::npos) << path << ": " << record;
    std::string traced = trace.Text();
    std::size_t messages = 0;
    for (std::size_t at = traced.find(limit); at != std::string::npos;
         at = traced.find(limit, at + 1)) {
      ++messages;
    }
    // A track of exactly kMaxTrackPoints fixes loads without the message; one fix more brings it,
    // and only once however many follow.
    EXPECT_EQ(messages, fixes > kMaxTrackPoints ? 1u : 0u) << path;
    for (int i = 0; i < load.count; ++i) {
      ASSERT_FALSE(std::isnan(track.table[i].distanceKm)) << path << " entry " << i;
    }
    double sum = 0;
    for (double hours : track.bandTotals) sum += hours;
    // Every stretch's hours must land in exactly one band. The sums are added up in different
    // orders, so they may differ by rounding, hence the tolerance.
    EXPECT_NEAR(sum, TrackTotalHours(track, FirstEntries(load.count)), 1e-9) << path;
  }
}

// Every stretch keeps the law of cosines bit for bit, but where a fix repeats the one before it
// (0 km) or starts a new segment (0 km at speed 0).
TEST_F(RealTracks, ChangeOnlyWhereFixesRepeat) {
  std::vector<std::string> paths = RealTrackPaths();
  REQUIRE_REAL_TRACKS(paths);
  for (const std::string& path : paths) {
    SetTrackTraceStream(track, nullptr);
    TrackLoad load = RunTrackPipeline(track, TrackFile(path.c_str()));
    // Set back before the ASSERT, which leaves the test at once on a failure and would skip it.
    SetTrackTraceStream(track, stdout);
    ASSERT_EQ(load.status, kTrackLoaded) << path;
    int repeats = 0;
    for (int i = 1; i < load.count; ++i) {
      const TrackPoint& before = track.table[i - 1];
      const TrackPoint& point = track.table[i];
      // The formula cannot be asked about a repeated fix: its cosine may round to 1 - 2^-53, whose
      // arc cosine is 2^-26, about 1.5e-8 radians and not 0. The coordinates are compared exactly,
      // so even the smallest move goes on to the formula.
      if (point.segmentCode == 1 ||
          (point.latitudeDeg == before.latitudeDeg && point.longitudeDeg == before.longitudeDeg)) {
        ++repeats;
        ASSERT_EQ(point.segmentKm, 0) << path << " entry " << i;
        continue;
      }
      const double phi1 = DegreesToRadians(before.latitudeDeg);
      const double phi2 = DegreesToRadians(point.latitudeDeg);
      const double lambda = DegreesToRadians(before.longitudeDeg - point.longitudeDeg);
      // The grouping of the products matters: the result is compared exactly, and another order of
      // multiplying can change the last bit.
      const double c =
          std::cos(lambda) * (std::cos(phi1) * std::cos(phi2)) + (std::sin(phi1) * std::sin(phi2));
      // Rounding can lift the cosine of two near points just above 1, where acos gives NaN.
      const double km = std::acos(std::clamp(c, -1.0, 1.0)) * kEarthRadiusKm;
      ASSERT_EQ(point.segmentKm, km) << path << " entry " << i;
    }
    std::printf("%s: %d of %d stretches repeat a fix\n", path.c_str(), repeats, load.count - 1);
  }
}

// The trace and the table, as the C library reads and prints the columns of every line.
TEST_F(RealTracks, ReadAndTraceEveryValueAsTheCLibraryDoes) {
  std::vector<std::string> paths = RealTrackPaths();
  REQUIRE_REAL_TRACKS(paths);
  for (const std::string& path : paths) {
    std::string text = ReadFile(path);
    std::string expected;
    std::vector<double> values;
    int lineNumber = 0;
    // Walks the text by line feeds, building the expected trace and, beside it, four values for
    // each fix in the order of the table's fields.
    for (std::size_t at = 0, lineFeed; (lineFeed = text.find('\n', at)) != std::string::npos;
         at = lineFeed + 1) {
      ++lineNumber;
      // Checked before the point's own heading is added, so the first fix past the limit leaves
      // the message and no number.
      if (lineNumber - 6 > kMaxTrackPoints) {
        expected += "\nplease constract your point number less  than 5000\n";
        break;
      }
      // Header lines are numbered in the trace too: the first is point -5, the sixth point 0, and
      // the first fix point 1.
      expected += "\n point " + std::to_string(lineNumber - 6);
      if (lineNumber <= 6) continue;
      std::string line = text.substr(at, lineFeed - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::size_t column = 0;
      for (int number = 1; number <= 5; ++number) {
        std::size_t comma = line.find(',', column);
        // The third column is neither traced nor stored. The fourth is turned from feet into
        // metres.
        if (number != 3) {
          // At most 49 characters of a column are read. Without a further comma, npos - column is
          // huge, so the 49 applies and substr stops at the line's end.
          std::string field = line.substr(column, std::min<std::size_t>(comma - column, 49));
          double value = std::strtod(field.c_str(), nullptr) * (number == 4 ? 0.3048 : 1);
          // Room for the largest double, which has 309 digits before the point.
          char printed[400];
          std::snprintf(printed, sizeof printed, "  %.8f ", value);
          expected += printed;
          values.push_back(value);
        }
        if (comma == std::string::npos) break;
        column = comma + 1;
      }
    }
    TraceCapture trace(track);
    TrackLoad load = LoadTrack(track, TrackFile(path.c_str()));
    EXPECT_EQ(trace.Text(), expected) << path;
    // Must hold before the loop below, which indexes values by four for each fix.
    ASSERT_EQ(values.size(), 4u * static_cast<std::size_t>(load.count)) << path;
    for (int i = 0; i < load.count; ++i) {
      const TrackPoint& point = track.table[i];
      const double stored[] = {point.latitudeDeg, point.longitudeDeg, point.altitudeM,
                               point.dateDays};
      // Compares bits, so 0.0 and -0.0 count as different, which == would let pass.
      ASSERT_EQ(std::memcmp(stored, &values[4 * static_cast<std::size_t>(i)], sizeof stored), 0)
          << path << " fix " << i + 1;
    }
  }
}

TEST_F(RealTracks, AgreeWithAnIndependentReader) {
  std::vector<std::string> paths = RealTrackPaths();
  REQUIRE_REAL_TRACKS(paths);
  if (std::system("gpsbabel -V > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "gpsbabel is not installed, nothing to compare with";
  }
  for (const std::string& path : paths) {
    // The other reader wants the header's first line to name the format.
    std::string text = ReadFile(path);
    WriteFile("named.plt",
              "OziExplorer Track Point File Version 2.1\r\n" + text.substr(text.find('\n') + 1));
    ASSERT_EQ(std::system("gpsbabel -t -i ozi -f named.plt -o unicsv -F named.csv"), 0) << path;
    TraceCapture trace(track);
    TrackLoad load = LoadTrack(track, TrackFile(path.c_str()));
    std::FILE* csv = std::fopen("named.csv", "r");
    ASSERT_NE(csv, nullptr);
    char line[512];
    // Takes the heading row, so that the next row read belongs to table entry 0.
    ASSERT_NE(std::fgets(line, sizeof line, csv), nullptr);  // column names
    int compared = 0;
    // The count is tested first, so rows beyond the loaded fixes stay unread; too few rows show up
    // in the check after the loop.
    while (compared < load.count && std::fgets(line, sizeof line, csv)) {
      int number = 0;
      double latitude = 0;
      double longitude = 0;
      ASSERT_EQ(std::sscanf(line, "%d,%lf,%lf", &number, &latitude, &longitude), 3) << line;
      // The other reader writes six decimals, as many as these files hold.
      ASSERT_NEAR(track.table[compared].latitudeDeg, latitude, 5e-7) << path << " fix " << number;
      ASSERT_NEAR(track.table[compared].longitudeDeg, longitude, 5e-7) << path << " fix " << number;
      ++compared;
    }
    std::fclose(csv);
    EXPECT_EQ(compared, load.count) << path;
  }
}

}  // namespace
