#include "tools/stats_csv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"
#include "track/speed_bands.h"
#include "track/track_pipeline.h"

namespace {

std::vector<std::string> Fields(const std::string& record) {
  EXPECT_EQ(record.substr(record.size() - 2), "\r\n");
  std::vector<std::string> fields;
  std::string field;
  for (char c : record.substr(0, record.size() - 2)) {
    if (c == ',') {
      fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  fields.push_back(field);
  return fields;
}

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

using StatsCsv = ScratchDirTest;

// Four fixes over six hours, worked out by hand (distances on the sphere of 6371.004 km, with
// pi as 3.1415926; the digits are those of the same formulas in another language's doubles):
//   1 to 2: 0.01 degree north, 1.11195 km in 3 h: 0.37 km/h, band v<0.5
//   2 to 3: 0.01 north and 0.01 east, 1.40060 km in 1.5 h: 0.93 km/h, band 0.5<=v<2
//   3 to 4: the same position again, 0 km in 1.5 h: v<0.5
// Hours 6, km 2.51255, average 0.41876 km/h; v<0.5 holds 4.5 h (75 %), 0.5<=v<2 1.5 h (25 %).
TEST_F(StatsCsv, WritesExactlyThePanelsValues) {
  WriteFile("plt.plt", PltFile({"40,116,0,0,40000", "40.01,116,0,0,40000.125",
                                "40.02,116.01,0,0,40000.1875", "40.02,116.01,0,0,40000.25"}));
  TraceCapture trace(track);
  int n = RunTrackPipeline(track, TrackFile("plt.plt")).count;
  std::vector<std::string> fields =
      Fields(StatsCsvRecord("plt.plt", TotalsOfWalk(track, FirstEntries(n)), n, false));
  ASSERT_EQ(fields.size(), 26u);
  EXPECT_EQ(fields[0], "plt.plt");
  EXPECT_EQ(fields[1], "4");
  EXPECT_EQ(fields[2], "2009-07-06T00:00:00Z");  // day 40000
  const std::vector<std::string> expected = {"6",
                                             "2.5125506671432283",
                                             "0.4187584445238714",  // hours, km, average
                                             "0",
                                             "0",
                                             "0",
                                             "0",
                                             "0",
                                             "1.5",
                                             "4.5",  // band hours, v>=6 first
                                             "0",
                                             "0",
                                             "0",
                                             "0",
                                             "0",
                                             "25",
                                             "75"};  // band shares
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(fields[3 + i], expected[i]) << "field " << 3 + i;
  }
  // The texts are the shortest that read back as the panel's own values.
  EXPECT_TRUE(
      SameBits(std::strtod(fields[4].c_str(), nullptr), TrackTotalKm(track, FirstEntries(n))));
  EXPECT_TRUE(
      SameBits(std::strtod(fields[5].c_str(), nullptr), AverageSpeedKmh(track, FirstEntries(n))));
  EXPECT_TRUE(SameBits(std::strtod(fields[6 + kBandHalfTo2].c_str(), nullptr),
                       track.bandTotals[kBandHalfTo2]));
  // Properties of any track: band hours add up to the hours, shares to 100.
  double hours = 0;
  double shares = 0;
  for (int band = 0; band < kSpeedBandCount; ++band) {
    hours += std::strtod(fields[6 + band].c_str(), nullptr);
    shares += std::strtod(fields[13 + band].c_str(), nullptr);
  }
  EXPECT_DOUBLE_EQ(hours, 6);
  EXPECT_DOUBLE_EQ(shares, 100);
  EXPECT_EQ(fields[20], "4");  // fixes_in_file
  EXPECT_EQ(fields[21], "");   // read to its end
  // Moving: each stretch is a span of its own (10 m or more); only the second reaches 0.5 km/h
  // in a straight line, and the moving speed is its km over its hours.
  EXPECT_EQ(fields[22], "1.5");
  EXPECT_TRUE(SameBits(std::strtod(fields[23].c_str(), nullptr), track.table[2].segmentKm / 1.5));
  EXPECT_EQ(fields[24], "1");  // walk 1
  EXPECT_EQ(fields[25], "1");  // of 1
}

TEST_F(StatsCsv, ACutTrackNamesTheFixesInItsFile) {
  std::string text = PltFile({});
  for (int i = 0; i < 100075; ++i) text += "40,116,0,0," + std::to_string(40000 + i) + "\r\n";
  WriteFile("plt.plt", text);
  TraceCapture trace(track);
  TrackLoad load = RunTrackPipeline(track, TrackFile("plt.plt"));
  std::vector<std::string> fields =
      Fields(StatsCsvRecord("plt.plt", TotalsOfWalk(track, FirstEntries(load.count)),
                            load.fixesInFile, load.byteLimitReached));
  ASSERT_EQ(fields.size(), 26u);
  EXPECT_EQ(fields[1], "100000");
  EXPECT_EQ(fields[20], "100075");
  const std::string header = kStatsCsvHeader;
  EXPECT_EQ(header.substr(header.rfind(",fixes_in_file")),
            ",fixes_in_file,cut_at_mib,moving_hours,moving_kmh,walk,walks\r\n")
      << "the last columns";
  // Read only to the byte bound: the count is of what was read, and its column says where the
  // file was cut.
  const std::vector<std::string> cut = Fields(
      StatsCsvRecord("plt.plt", TotalsOfWalk(track, FirstEntries(load.count)), 1369566, true));
  EXPECT_EQ(cut[20], "1369566");
  EXPECT_EQ(cut[21], "64");
}

TEST_F(StatsCsv, ATrackWithoutFixesHasNoStartAndUndefinedShares) {
  WriteFile("plt.plt", PltFile({}));
  TraceCapture trace(track);
  int n = RunTrackPipeline(track, TrackFile("plt.plt")).count;
  std::vector<std::string> fields =
      Fields(StatsCsvRecord("empty.plt", TotalsOfWalk(track, FirstEntries(n)), n, false));
  ASSERT_EQ(fields.size(), 26u);
  EXPECT_EQ(fields[1], "0");
  EXPECT_EQ(fields[2], "");
  EXPECT_EQ(fields[3], "0");
  EXPECT_EQ(fields[5], "nan");  // 0 km in 0 hours
  for (int i = 13; i < 20; ++i) EXPECT_EQ(fields[i], "nan");
  EXPECT_EQ(fields[20], "0");
  EXPECT_EQ(fields[22], "0");
  EXPECT_EQ(fields[23], "nan");  // 0 km in 0 hours moving
}

TEST(CsvNumber, WritesShortestTextsAndNamesWhatIsNoNumber) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {{0, "0"},
                        {4.5, "4.5"},
                        {0.1, "0.1"},
                        {100, "100"},
                        {1e300, "1e+300"},
                        {-2.25, "-2.25"},
                        {HUGE_VAL, "inf"},
                        {-HUGE_VAL, "-inf"},
                        {std::nan(""), "nan"},
                        {-std::nan(""), "nan"}};
  for (const Case& c : cases) EXPECT_EQ(CsvNumber(c.value), c.text) << c.value;
}

// A track's name that a spreadsheet would take for a formula is written quoted, behind an
// apostrophe; other names as CsvField writes them.
TEST(CsvTextField, KeepsSpreadsheetsFromTakingNamesForFormulas) {
  struct Case {
    const char* name;
    const char* field;
  };
  const Case cases[] = {
      {"=1+2.plt", "\"'=1+2.plt\""},
      {"+walk.plt", "\"'+walk.plt\""},
      {"-walk.plt", "\"'-walk.plt\""},
      {"@walk.plt", "\"'@walk.plt\""},
      {"\twalk.plt", "\"'\twalk.plt\""},
      {"\rwalk.plt", "\"'\rwalk.plt\""},
      {"=HYPERLINK(\"x\",\"y\").plt", "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\").plt\""},
      {"walk=1.plt", "walk=1.plt"},
      {"walks/-1.plt", "walks/-1.plt"},
      {"a,b.plt", "\"a,b.plt\""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvTextField(c.name), c.field) << c.name;
}

TEST(CsvField, QuotesWhatWouldBreakTheRecord) {
  EXPECT_EQ(CsvField("walks/2024-05-01.plt"), "walks/2024-05-01.plt");
  EXPECT_EQ(CsvField("a,b.plt"), "\"a,b.plt\"");
  EXPECT_EQ(CsvField("say \"hi\".plt"), "\"say \"\"hi\"\".plt\"");
  EXPECT_EQ(CsvField("two\nlines.plt"), "\"two\nlines.plt\"");
}

}  // namespace
