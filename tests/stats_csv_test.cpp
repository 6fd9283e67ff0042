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

TEST_F(StatsCsv, WritesExactlyThePanelsValues) {
  WriteFile("plt.plt", PltFile({"40,116,0,0,40000", "40.01,116,0,0,40000.125",
                                "40.02,116.01,0,0,40000.1875", "40.02,116.01,0,0,40000.25"}));
  TraceCapture trace;
  int n = RunTrackPipeline(TrackFile("plt.plt")).count;
  std::vector<std::string> fields = Fields(StatsCsvRecord("plt.plt", n));
  ASSERT_EQ(fields.size(), 20u);
  EXPECT_EQ(fields[0], "plt.plt");
  EXPECT_EQ(fields[1], "4");
  EXPECT_EQ(fields[2], "2009-07-06T00:00:00Z");  // day 40000
  std::vector<double> expected = {TrackTotalHours(n), TrackTotalKm(n), AverageSpeedKmh(n)};
  for (int band = 0; band < kSpeedBandCount; ++band) expected.push_back(SpeedBandTotals[band]);
  for (int band = 0; band < kSpeedBandCount; ++band) {
    expected.push_back(SpeedBandSharePercent(band, n));
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // The shortest text that reads back as the same double.
    EXPECT_TRUE(SameBits(std::strtod(fields[3 + i].c_str(), nullptr), expected[i]))
        << fields[3 + i];
    EXPECT_EQ(fields[3 + i], CsvNumber(expected[i]));
  }
  EXPECT_EQ(fields[3], "6");  // six hours, written as briefly as it reads back
}

TEST_F(StatsCsv, ATrackWithoutFixesHasNoStartAndUndefinedShares) {
  WriteFile("plt.plt", PltFile({}));
  TraceCapture trace;
  int n = RunTrackPipeline(TrackFile("plt.plt")).count;
  std::vector<std::string> fields = Fields(StatsCsvRecord("empty.plt", n));
  ASSERT_EQ(fields.size(), 20u);
  EXPECT_EQ(fields[1], "0");
  EXPECT_EQ(fields[2], "");
  EXPECT_EQ(fields[3], "0");
  EXPECT_EQ(fields[5], "nan");  // 0 km in 0 hours
  for (int i = 13; i < 20; ++i) EXPECT_EQ(fields[i], "nan");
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

TEST(CsvField, QuotesWhatWouldBreakTheRecord) {
  EXPECT_EQ(CsvField("walks/2024-05-01.plt"), "walks/2024-05-01.plt");
  EXPECT_EQ(CsvField("a,b.plt"), "\"a,b.plt\"");
  EXPECT_EQ(CsvField("say \"hi\".plt"), "\"say \"\"hi\"\".plt\"");
  EXPECT_EQ(CsvField("two\nlines.plt"), "\"two\nlines.plt\"");
}

}  // namespace
