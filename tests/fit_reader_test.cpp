// FIT files read directly: each checked against the same walk written as GPX.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fit_file.h"
#include "test_support.h"
#include "track/day_count.h"
#include "track/speed_bands.h"
#include "track/track.h"
#include "track/track_pipeline.h"

namespace {

// These go to Define as global message numbers; the local types 0 to 5 used below are only short
// names that a file gives to its definitions.
constexpr std::uint16_t kRecord = 20;
constexpr std::uint16_t kEvent = 21;
constexpr std::uint16_t kLap = 19;
// In FIT seconds this is (40000.375 - 32873) x 86400 = 615805200.
constexpr double kStart = 40000.375;  // 2009-07-06 09:00 UTC

// A fix as the FIT file holds it, and as the GPX of the same walk writes it.
struct MadeRecord {
  std::int32_t latitude;  // semicircles
  std::int32_t longitude;
  std::uint32_t seconds;  // since 1989-12-31
  // First the rough height, later replaced by the value that the file's stored integer decodes to.
  double altitudeM;
  // Opens a new segment in the GPX; in the FIT file the same break comes from the timer's stop and
  // start events.
  bool restart;
};

// Exact in a double: 32 bits times 180 stays well under 53 bits, and dividing by 2^31 only changes
// the exponent. The tests can therefore compare degrees for equality.
double Degrees(std::int32_t semicircles) {
  return static_cast<double>(semicircles) * 180.0 / 2147483648.0;
}

std::string IsoTime(std::uint32_t fitSeconds) {
  // 631065600 is the 7304 days from 1970-01-01 to 1989-12-31 in seconds. The sum is made in 64
  // bits because a late 32-bit time would overflow.
  const std::int64_t unix = static_cast<std::int64_t>(fitSeconds) + 631065600;
  int year = 0;
  int month = 0;
  int day = 0;
  CivilFromDays(unix / 86400, &year, &month, &day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, day,
                static_cast<int>(unix / 3600 % 24), static_cast<int>(unix / 60 % 60),
                static_cast<int>(unix % 60));
  return text;
}

std::string GpxOf(const std::vector<MadeRecord>& records) {
  std::string gpx = "<gpx version=\"1.1\"><trk><trkseg>\n";
  char line[256];
  for (const MadeRecord& record : records) {
    // The first record must not be a restart, or the GPX would begin with an empty segment.
    if (record.restart) gpx += "</trkseg><trkseg>\n";
    // Seventeen significant digits are enough to bring back the same double, so the GPX carries
    // the FIT file's values without loss.
    std::snprintf(line, sizeof line,
                  "<trkpt lat=\"%.17g\" lon=\"%.17g\"><ele>%.17g</ele>"
                  "<time>%s</time></trkpt>\n",
                  Degrees(record.latitude), Degrees(record.longitude), record.altitudeM,
                  IsoTime(record.seconds).c_str());
    gpx += line;
  }
  return gpx + "</trkseg></trk></gpx>\n";
}

// A walk of a watch: 40 records a second apart at 5 km/h north, a record of heart rate alone
// among them, a lap, the timer stopped for five minutes and started again, 20 records more;
// records in both byte orders, with a developer field, and with compressed timestamps across
// the five bits' rollover.
struct Watch {
  FitFile file;
  std::vector<MadeRecord> records;
};

// Builds the file and the list of expected records side by side, so the two cannot drift apart. A
// definition has to come before the data messages of its local type, since Data looks up the field
// sizes and byte order there.
Watch MadeWatch() {
  Watch watch;
  FitFile& fit = watch.file;
  using F = FitFile;
  fit.Define(0, 0, {{0, 1, 0x00}, {4, 4, 0x86}});  // file_id: type, time created
  const std::uint32_t start = static_cast<std::uint32_t>(FitFile::Seconds(kStart));
  fit.Data(0, {4, start});
  fit.Define(1, kRecord,
             {F::kTimestamp, F::kLatitude, F::kLongitude, F::kEnhancedAltitude, F::kHeartRate},
             false, {2});
  // It has no timestamp field, as the time travels in the message header. That header has two bits
  // for the local type, so a compressed message can use only types 0 to 3.
  fit.Define(2, kRecord, {F::kLatitude, F::kLongitude, F::kAltitude}, true);  // compressed time
  fit.Define(3, kRecord, {F::kTimestamp, F::kHeartRate});
  fit.Define(4, kEvent, {F::kTimestamp, F::kEvent, F::kEventType});
  fit.Define(5, kLap, {F::kTimestamp, {7, 4, 0x86}});
  // Semicircles per degree times degrees per kilometre along a meridian, about 107293. One second
  // at 5 km/h then moves the latitude by about 149 semicircles.
  const double semicirclesPerKm = 2147483648.0 / 180 * 180 / (6371.004 * 3.1415926);
  double km = 0;
  std::uint32_t time = start;
  // Captures by reference, so each call takes the time and distance as the loops have left them.
  auto record = [&](bool compressed, bool restart) {
    MadeRecord made{static_cast<std::int32_t>(2147483648.0 / 180 * 40 + km * semicirclesPerKm),
                    static_cast<std::int32_t>(2147483648.0 / 180 * 116.3), time,
                    compressed ? 150.2 : 151.4, restart};
    watch.records.push_back(made);
    if (compressed) {
      // Only the low five bits of the time are written. They are 16 at the start, so the record
      // three seconds later carries 19, and the reader has to complete it from the full time read
      // before.
      fit.Data(2,
               {static_cast<std::uint32_t>(made.latitude),
                static_cast<std::uint32_t>(made.longitude), 3251},  // (150.2 + 500) x 5
               static_cast<int>(time & 0x1F));
    } else {
      fit.Data(1, {time, static_cast<std::uint32_t>(made.latitude),
                   static_cast<std::uint32_t>(made.longitude), 3257, 120});
    }
  };
  for (int i = 0; i < 40; ++i) {
    record(i % 5 == 3 || i % 5 == 4, false);  // two compressed after each three
    // It shares the time of the record just written and has no position, so it should be counted
    // as placeless and add no point.
    if (i == 10) fit.Data(3, {time, 121});    // heart rate alone: no fix
    if (i == 20) fit.Data(5, {time, 20000});  // a lap: no restart
    time += 1;
    km += 5.0 / 3600;
  }
  // The loop leaves the time one second past its last record; stepping back puts the stop event on
  // that record.
  time -= 1;
  fit.Data(4, {time, 0, 4});  // the timer stops all
  time += 300;
  fit.Data(4, {time, 0, 0});  // and starts
  for (int i = 0; i < 20; ++i) {
    // Only the first record after the pause is a restart, at index 40 of the whole list.
    record(false, i == 0);
    time += 1;
    km += 5.0 / 3600;
  }
  // 151.4 m: (151.4 + 500) x 5 = 3257; 150.2 m: 3251.
  for (MadeRecord& made : watch.records) {
    // The height is recomputed from the stored integer because 3257 / 5.0 - 500 need not be the
    // same double as the literal 151.4, and the test compares heights for equality.
    made.altitudeM = (made.altitudeM < 151 ? 3251 : 3257) / 5.0 - 500;
  }
  return watch;
}

// Bands and table are copies, so they outlast the next load into the same track.
struct Figures {
  TrackLoad load;
  double hours, km, moving;
  std::vector<double> bands;
  std::vector<TrackPoint> table;
};

// Clears the table first, so a track can be used again for the next file. The totals are taken
// whatever the status is, so tests of refused files pass through the walk functions too.
Figures FiguresOf(Track& track, const std::string& bytes, std::size_t pieces = 0) {
  SetTrackTraceStream(track, nullptr);
  ClearTrackTable(track);
  Figures figures{};
  figures.load = RunTrackPipeline(track, TrackBytes(bytes.data(), bytes.size(), pieces));
  const TrackWalk walk = WalkOfTrack(track, 0);
  const WalkTotals totals = TotalsOfWalk(track, walk);
  figures.hours = totals.hours;
  figures.km = totals.km;
  figures.moving = totals.movingHours;
  figures.bands.assign(totals.bandHours, totals.bandHours + kSpeedBandCount);
  figures.table.assign(track.table, track.table + figures.load.count);
  return figures;
}

}  // namespace

// The GPX is loaded once as the yardstick, then the FIT bytes with both header sizes and three
// values of pieces. None of these may change a figure.
TEST(FitReader, ReadsAWatchsWalkAsItsGpxIsRead) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  const Watch watch = MadeWatch();
  const Figures gpx = FiguresOf(track, GpxOf(watch.records));
  ASSERT_EQ(gpx.load.status, kTrackLoaded) << gpx.load.problem;
  for (int header : {14, 12}) {
    for (std::size_t pieces : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
      const Figures fit = FiguresOf(track, watch.file.Bytes(header), pieces);
      ASSERT_EQ(fit.load.status, kTrackLoaded) << fit.load.problem;
      EXPECT_FALSE(fit.load.endsEarly);
      ASSERT_EQ(fit.load.count, 60) << "40 records, then 20 after the pause";
      EXPECT_EQ(fit.load.placelessPoints, 1) << "the record of heart rate alone";
      // Both checksums are right here, so a note about the CRC would be a false alarm.
      EXPECT_EQ(std::string(track.leftOut).find("CRC"), std::string::npos) << track.leftOut;
      for (int i = 0; i < 60; ++i) {
        const TrackPoint& got = fit.table[static_cast<std::size_t>(i)];
        const MadeRecord& made = watch.records[static_cast<std::size_t>(i)];
        EXPECT_EQ(got.latitudeDeg, Degrees(made.latitude)) << i;
        EXPECT_EQ(got.longitudeDeg, Degrees(made.longitude)) << i;
        EXPECT_EQ(got.altitudeM, made.altitudeM) << i;
        // The lap after record 20 must leave the segment code unchanged.
        EXPECT_EQ(got.segmentCode, i == 40 ? 1 : 0) << i << ": the pause alone starts anew";
        EXPECT_EQ(got.dateDays, gpx.table[static_cast<std::size_t>(i)].dateDays) << i;
      }
      // Equality rather than nearness is asked for, because both formats hold the same positions
      // and whole seconds and so should go through the same arithmetic.
      EXPECT_EQ(fit.hours, gpx.hours);
      EXPECT_EQ(fit.km, gpx.km);
      EXPECT_EQ(fit.moving, gpx.moving);
      EXPECT_EQ(fit.bands, gpx.bands);
      // 39 seconds of the first part, 300 of the pause and 19 of the second make 358, so the pause
      // counts in the hours.
      EXPECT_NEAR(fit.hours, 358.0 / 3600, 1e-9);
    }
  }
}

TEST(FitReader, TellsAWrongCrcAndReadsOn) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  const Watch watch = MadeWatch();
  // Only the checksum at the file's end is altered; the header's own is still right. The points
  // must load all the same, with the mismatch told in leftOut.
  const Figures fit = FiguresOf(track, watch.file.Bytes(14, false));
  EXPECT_EQ(fit.load.status, kTrackLoaded);
  EXPECT_EQ(fit.load.count, 60);
  EXPECT_NE(std::string(track.leftOut).find("CRC"), std::string::npos) << track.leftOut;
}

// Cut anywhere in its last 200 bytes, a file keeps the records read whole before the cut.
TEST(FitReader, ACutFileKeepsItsWholeRecords) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  const std::string whole = MadeWatch().file.Bytes();
  int previous = 0;
  // A record after the pause takes 20 bytes: one of header, 17 of fields and 2 for the developer
  // field. With the closing CRC, the cuts thus fall within the last ten records.
  for (std::size_t cut = whole.size() - 200; cut < whole.size(); ++cut) {
    const Figures fit = FiguresOf(track, whole.substr(0, cut));
    ASSERT_EQ(fit.load.status, kTrackLoaded) << cut << ": " << fit.load.problem;
    EXPECT_TRUE(fit.load.endsEarly) << cut;
    // A longer piece of the file can never yield fewer points than a shorter one.
    EXPECT_GE(fit.load.count, previous) << cut;
    EXPECT_LE(fit.load.count, 60) << cut;
    previous = fit.load.count;
  }
  EXPECT_EQ(previous, 60) << "the CRC alone cut: every record";
  // Twenty bytes are the 14 of the header and the first 6 of the file_id definition, which ends
  // before its field list.
  const Figures headerOnly = FiguresOf(track, whole.substr(0, 20));
  EXPECT_EQ(headerOnly.load.status, kTrackNoFixes);
}

TEST(FitReader, RefusesWhatCannotBeReadWithItsByte) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  struct Case {
    const char* name;
    std::string bytes;
    TrackLoadStatus status;
    // Null where the test checks only the status and format.
    const char* problem;  // the start of what is said
  };
  std::vector<Case> cases;
  {
    FitFile fit;
    // 0x03 has neither the definition bit nor the compressed bit set, so it is a data message, and
    // it stands at byte 14, right behind the header.
    fit.Raw(std::string("\x03", 1));  // a data message of local type 3, never defined
    cases.push_back({"no definition", fit.Bytes(), kTrackBadGpx,
                     "a data message of local type 3 without a definition at byte 14"});
  }
  {
    FitFile fit;
    fit.Define(0, kRecord, {FitFile::kTimestamp});
    std::string bytes = fit.Bytes();
    // Byte 4 is the lowest of the data size. The definition takes 9 bytes, so the higher ones are
    // already zero and this one sets the whole size.
    bytes[4] = 3;  // data of 3 bytes: the definition runs past them
    cases.push_back({"a size past the end", bytes, kTrackBadGpx,
                     "a message that runs past the end of the data"});
  }
  {
    FitFile fit;
    std::vector<FitFile::Field> many;
    // 255 is the most a one-byte count can state. The numbers run from 2 to 255 and then wrap to
    // 0, so number 1, the longitude, is missing and this message gives no position. The two
    // ordinary records after it show that reading goes on at the right byte.
    for (int i = 0; i < 255; ++i) many.push_back({static_cast<std::uint8_t>(i + 2), 1, 0x02});
    fit.Define(0, kRecord, many);
    std::vector<std::uint64_t> values(255, 7);
    fit.Data(0, values);
    fit.Define(1, kRecord, {FitFile::kTimestamp, FitFile::kLatitude, FitFile::kLongitude});
    const auto seconds = static_cast<std::uint32_t>(FitFile::Seconds(kStart));
    fit.Data(1, {seconds, FitFile::Semicircles(40), FitFile::Semicircles(116)});
    fit.Data(1, {seconds + 60, FitFile::Semicircles(40.001), FitFile::Semicircles(116)});
    cases.push_back({"a definition of 255 fields", fit.Bytes(), kTrackLoaded, nullptr});
  }
  {
    FitFile fit;
    fit.Define(0, kRecord, {{253, 0, 0x86}});
    cases.push_back({"a field of no bytes", fit.Bytes(), kTrackBadGpx, "a field of no bytes"});
  }
  {
    std::string bytes = FitFile().Bytes();
    bytes[0] = 11;
    cases.push_back({"a header too short", bytes, kTrackBadGpx, "a FIT header of 11 bytes"});
  }
  {
    FitFile fit;
    fit.Define(0, kRecord, {FitFile::kHeartRate});
    fit.Data(0, {100});
    // The file reads to its end, but without a single time or place, so the status differs from
    // that of a broken file.
    cases.push_back({"records without a place", fit.Bytes(), kTrackNoTimes, nullptr});
  }
  for (const Case& c : cases) {
    for (std::size_t pieces : {std::size_t{0}, std::size_t{1}}) {
      const Figures fit = FiguresOf(track, c.bytes, pieces);
      EXPECT_EQ(fit.load.status, c.status) << c.name << ": " << fit.load.problem;
      // The format is reported as FIT even when the file is refused.
      EXPECT_EQ(fit.load.format, kFormatFit) << c.name;
      if (c.problem != nullptr) {
        // Searching backwards from position 0 can match only at the start, so this checks how the
        // message begins and leaves its ending free.
        EXPECT_EQ(std::string(fit.load.problem).rfind(c.problem, 0), 0u)
            << c.name << ": " << fit.load.problem;
      }
    }
  }
}

// Files one after another in one file are read as one walk; bytes after a whole file that begin
// no FIT header end it, as padding would.
TEST(FitReader, ReadsFilesThatFollowEachOther) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  // Returns a complete file with its own header and CRC: three fixes, 10 seconds and 0.0001
  // degrees of latitude apart.
  auto file = [](double startDays, double latitude) {
    FitFile fit;
    fit.Define(0, kRecord, {FitFile::kTimestamp, FitFile::kLatitude, FitFile::kLongitude});
    const auto seconds = static_cast<std::uint32_t>(FitFile::Seconds(startDays));
    for (std::uint32_t i = 0; i < 3; ++i) {
      fit.Data(0, {seconds + 10 * i, FitFile::Semicircles(latitude + 0.0001 * i),
                   FitFile::Semicircles(116)});
    }
    return fit.Bytes();
  };
  struct Case {
    const char* name;
    std::string bytes;
    int count;
  };
  // The second file starts 0.01 days, or 864 seconds, after the first, so the times keep rising
  // across the join. The zeros come in one run longer than a header and one shorter.
  const Case cases[] = {
      {"two files", file(kStart, 40) + file(kStart + 0.01, 40.01), 6},
      {"a file and zeros", file(kStart, 40) + std::string(64, '\0'), 3},
      {"a file and a few bytes", file(kStart, 40) + std::string(5, '\0'), 3},
  };
  for (const Case& c : cases) {
    const Figures fit = FiguresOf(track, c.bytes);
    EXPECT_EQ(fit.load.status, kTrackLoaded) << c.name << ": " << fit.load.problem;
    EXPECT_EQ(fit.load.count, c.count) << c.name;
    // Trailing bytes that start no new file must not be taken for a file cut short.
    EXPECT_FALSE(fit.load.endsEarly) << c.name;
  }
}
