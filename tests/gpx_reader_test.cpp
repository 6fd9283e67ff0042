// GPX read through the system's XML reader: times, points, segments, refusals and safety.
#include "track/gpx_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "test_support.h"
#include "track/speed_bands.h"
#include "track/track.h"
#include "track/track_pipeline.h"

namespace {

// Day counts of whole UTC times, from the calendar: 2009-07-06 is day 40000.
constexpr double kDay40000 = 40000;

TEST(GpxTimes, ReadIso8601IntoDayCounts) {
  struct Case {
    const char* text;
    double days;  // NAN: refused
  };
  // The zone's offset is taken off to reach UTC: 08:00+02:00 and 01:30-04:30 are both 06:00, a
  // quarter of a day. 24:00:00 is allowed as the next midnight, but not a second more. Before day
  // 0 the count is negative: 18:00 on 1899-12-29 is a quarter of a day short of it.
  const Case cases[] = {
      {"2009-07-06T00:00:00Z", kDay40000},
      {"2009-07-06T06:00:00Z", kDay40000 + 0.25},
      {"  2009-07-06T06:00:00Z\n", kDay40000 + 0.25},
      {"2009-07-06t06:00:00z", kDay40000 + 0.25},
      {"2009-07-06T06:00:00", kDay40000 + 0.25},  // no zone: UTC
      {"2009-07-06T08:00:00+02:00", kDay40000 + 0.25},
      {"2009-07-06T08:00:00+0200", kDay40000 + 0.25},
      {"2009-07-06T01:30:00-04:30", kDay40000 + 0.25},
      {"2009-07-06T01:00:00+01:00", kDay40000},
      {"2009-07-05T23:00:00-01:00", kDay40000},
      {"2009-07-06T06:00:00.5Z", kDay40000 + (21600 + 0.5) / 86400},
      {"2009-07-06T06:00:00,250Z", kDay40000 + (21600 + 0.25) / 86400},
      {"1899-12-30T00:00:00Z", 0},
      {"1899-12-29T18:00:00Z", -0.25},
      {"2024-02-29T00:00:00Z", 45351},
      {"2009-07-06T24:00:00Z", kDay40000 + 1},
      {"", NAN},
      {"yesterday", NAN},
      {"2009-07-06", NAN},
      {"2009-07-06T06:00Z", NAN},
      {"2009-13-06T06:00:00Z", NAN},
      {"2023-02-29T06:00:00Z", NAN},
      {"2009-07-06T25:00:00Z", NAN},
      {"2009-07-06T06:61:00Z", NAN},
      {"2009-07-06T06:00:00.Z", NAN},
      {"2009-07-06T06:00:00+24:00", NAN},
      {"2009-07-06T06:00:00Z garbage", NAN},
      {"2009-07-06T24:00:01Z", NAN},
  };
  for (const Case& c : cases) {
    double days = -1;
    const bool read = DaysOfIsoTime(c.text, std::string(c.text).size(), &days);
    // NAN in the table means that the text must be refused. It equals nothing, itself included, so
    // it has to be asked for with isnan.
    EXPECT_EQ(read, !std::isnan(c.days)) << c.text;
    // The days are compared exactly, without a tolerance, so the table writes its fractions as
    // seconds over 86400 and not as rounded decimals.
    if (read && !std::isnan(c.days)) EXPECT_EQ(days, c.days) << c.text;
  }
}

// Times read one after another, as a track's are, with the minute read last kept: the same
// days as each read alone, and a date or time that does not exist refused however it follows.
TEST(GpxTimes, ReadInSequenceAsEachAlone) {
  const char* times[] = {
      "2009-07-06T06:00:00Z", "2009-07-06T06:00:30Z",  "2009-07-06T06:00:30.5Z",
      "2009-07-06T06:00:59Z", "2009-07-06T06:01:00Z",  "2009-07-06T24:00:00Z",
      "2009-07-06T24:00:05Z", "2009-07-06T06:01:61Z",  "2009-07-06T06:01:60Z",
      "2023-02-28T23:59:00Z", "2023-02-29T23:59:00Z",  "2023-02-28T23:59:00+01:00",
      "2009-07-06T06:01:0Z",  " 2009-07-06t06:01:02 ", "2009-07-06T06:01:03"};
  IsoMinute last{};
  for (const char* text : times) {
    double alone = -1;
    double inSequence = -2;
    const std::size_t length = std::string(text).size();
    const bool readAlone = DaysOfIsoTime(text, length, &alone);
    EXPECT_EQ(DaysOfIsoTime(text, length, &inSequence, &last), readAlone) << text;
    if (readAlone) EXPECT_EQ(inSequence, alone) << text;
  }
}

struct TakenPoints {
  std::vector<GpxPoint> points;
};

// The callback that ReadGpx calls for a point. The context is the pointer that Read handed over,
// so it must point to a TakenPoints; the point is copied into the list and can be looked at after
// the reading.
void Take(void* context, const GpxPoint& point) {
  static_cast<TakenPoints*>(context)->points.push_back(point);
}

// The GPX through a stream of its own, in pieces of piece bytes (all at once for 0).
GpxRead Read(const std::string& gpx, TakenPoints* taken, std::size_t piece = 0) {
  const char* reason = "";
  XmlStream* stream = NewXmlStream(&reason);
  EXPECT_NE(stream, nullptr) << reason;
  GpxScan scan;
  static std::vector<double> whens(kMaxTrackPoints + 1);
  StartGpxScan(scan, stream, Take, taken, whens.data(), whens.size());
  EXPECT_TRUE(StartXml(stream, kGpxHandlers, &scan, &reason)) << reason;
  XmlState state = kXmlGoing;
  if (piece == 0) piece = gpx.size();
  for (std::size_t at = 0; at < gpx.size() && state == kXmlGoing; at += piece) {
    state = FeedXml(stream, gpx.data() + at, std::min(piece, gpx.size() - at));
  }
  if (state == kXmlGoing) state = EndXml(stream);
  const GpxRead read = FinishGpxScan(scan, state);
  FreeXmlStream(stream);
  return read;
}

std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

std::string Repeated(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// Puts its texts into the XML as they are, without escaping, so a test can pass a bad time or
// latitude. Each point ends with a line feed and so takes one line, on which the line numbers
// expected below depend.
std::string Point(const char* lat, const char* lon, const char* time, const char* more = "") {
  return std::string("<trkpt lat=\"") + lat + "\" lon=\"" + lon + "\">" + more + "<time>" + time +
         "</time></trkpt>\n";
}

// Every trkpt of every trk and trkseg, in file order; the first of a later segment or track is a
// restart; waypoints, routes and extensions are not the walk.
TEST(GpxReader, ReadsTheTrackPointsInOrder) {
  // The times outside the track points, and the one from 1999 inside an extension, are there to be
  // passed over; taking one of them would change the count or a date. The last point has blanks
  // around its latitude and its time in a CDATA section, and both must still be read.
  const std::string gpx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx version=\"1.1\" creator=\"a phone\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
      "<metadata><time>2000-01-01T00:00:00Z</time></metadata>\n"
      "<wpt lat=\"1\" lon=\"1\"><time>2009-07-06T00:00:00Z</time></wpt>\n"
      "<rte><rtept lat=\"2\" lon=\"2\"><time>2009-07-06T00:00:00Z</time></rtept></rte>\n"
      "<trk><name>morning</name><trkseg>\n" +
      Point("40.0", "116.0", "2009-07-06T06:00:00Z", "<ele>100.5</ele>") +
      Point("40.01", "116.0", "2009-07-06T07:00:00Z",
            "<extensions><time>1999-01-01T00:00:00Z</time></extensions>") +
      "</trkseg><trkseg>\n" + Point("40.02", "116.0", "2009-07-06T08:00:00Z") +
      "</trkseg></trk>\n<trk><trkseg>\n" +
      "<trkpt lat=\" 40.03 \" lon=\"116.0\"><time><![CDATA[2009-07-06T09:00:00Z]]></time>"
      "</trkpt>\n</trkseg></trk>\n</gpx>\n";
  TakenPoints taken;
  const GpxRead read = Read(gpx, &taken);
  ASSERT_EQ(read.status, kGpxRead) << read.problem;
  EXPECT_EQ(read.points, 4);
  // Stops the test here on a wrong count, since the loop below indexes four points.
  ASSERT_EQ(taken.points.size(), 4u);
  const double latitudes[] = {40, 40.01, 40.02, 40.03};
  // The third point opens the second segment and the fourth opens the second track. The first
  // point of the file has nothing before it to break from.
  const bool restarts[] = {false, false, true, true};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(taken.points[i].latitudeDeg, latitudes[i]) << i;
    EXPECT_EQ(taken.points[i].longitudeDeg, 116) << i;
    // The points are an hour apart from 06:00 on, so point 2 is at 8/24 of the day.
    EXPECT_EQ(taken.points[i].dateDays, kDay40000 + (6.0 + static_cast<double>(i)) / 24) << i;
    EXPECT_EQ(taken.points[i].restart, restarts[i]) << i;
  }
  EXPECT_TRUE(taken.points[0].hasAltitude);
  EXPECT_EQ(taken.points[0].altitudeM, 100.5);
  // A point without an elevation has altitude 0, and only the flag tells this from a real height
  // of 0.
  EXPECT_FALSE(taken.points[1].hasAltitude);
  EXPECT_EQ(taken.points[1].altitudeM, 0);
}

TEST(GpxReader, ReadsGpx10WithPrefixesAndEmptySegments) {
  // Elements have to be known by their names without the prefix. The empty segment in front holds
  // no point, so the next segment's first point is still the first of the file and no restart.
  const std::string gpx =
      "<?xml version=\"1.0\"?>\n"
      "<g:gpx version=\"1.0\" xmlns:g=\"http://www.topografix.com/GPX/1/0\">\n"
      "<g:trk><g:trkseg></g:trkseg><g:trkseg>\n"
      "<g:trkpt lat=\"-33.5\" lon=\"151.25\"><g:time>2009-07-06T00:00:00Z</g:time></g:trkpt>\n"
      "</g:trkseg></g:trk></g:gpx>\n";
  TakenPoints taken;
  const GpxRead read = Read(gpx, &taken);
  ASSERT_EQ(read.status, kGpxRead) << read.problem;
  ASSERT_EQ(taken.points.size(), 1u);
  EXPECT_EQ(taken.points[0].latitudeDeg, -33.5);
  EXPECT_EQ(taken.points[0].longitudeDeg, 151.25);
  EXPECT_FALSE(taken.points[0].restart) << "the first point of the file starts no new segment";
}

// What cannot be charted is named, with its line (and column, for malformed XML).
TEST(GpxReader, NamesWhatItCannotRead) {
  const std::string head = "<?xml version=\"1.0\"?>\n<gpx>\n<trk><trkseg>\n";
  const std::string tail = "</trkseg></trk>\n</gpx>\n";
  const std::string tooLong = "0." + std::string(63, '5');  // 65 characters
  struct Case {
    const char* name;
    std::string gpx;
    GpxStatus status;
    int line;
    bool column;  // whether a column is given
    const char* problem;
  };
  const Case cases[] = {
      {"KML without a track", "<?xml version=\"1.0\"?>\n<k:kml><Document/></k:kml>\n", kGpxNoTimes,
       0, false, "no track points"},
      {"KML of places without times",
       "<kml><Placemark><LineString><coordinates>116,40,0 116,40.01,0</coordinates></LineString>"
       "</Placemark></kml>",
       kGpxNoTimes, 0, false, "no times"},
      {"no track points", "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx>", kGpxNoTimes, 0, false,
       "no track points"},
      {"no times", head + "<trkpt lat=\"1\" lon=\"2\"/>\n<trkpt lat=\"1\" lon=\"3\"/>\n" + tail,
       kGpxNoTimes, 0, false, "no times"},
      {"every point at one time",
       head + Point("1", "2", "2009-07-06T00:00:00Z") + Point("1", "3", "2009-07-06T00:00:00Z") +
           Point("1", "4", "2009-07-06T00:00:00Z") + tail,
       kGpxNoTimes, 0, false, "one time"},
      {"a time that cannot be read",
       head + Point("1", "2", "2009-07-06T00:00:00Z") + Point("1", "3", "noon") + tail,
       kGpxBadPoint, 5, false, "the time \"noon\" cannot be read"},
      {"points off the earth alone", head + Point("100", "2", "2009-07-06T00:00:00Z") + tail,
       kGpxNoTimes, 0, false, "no track points"},
      // Never cut into another number.
      {"a latitude longer than its room",
       head + Point(tooLong.c_str(), "2", "2009-07-06T00:00:00Z") + tail, kGpxBadPoint, 4, false,
       "a number longer than 64 characters"},
      {"an elevation longer than its room",
       head + Point("1", "2", "2009-07-06T00:00:00Z", ("<ele>" + tooLong + "</ele>").c_str()) +
           tail,
       kGpxBadPoint, 4, false, "a number longer than 64 characters"},
      {"a time longer than its room",
       head + Point("1", "2", ("2009-07-06T00:00:00.000" + std::string(60, '0') + "Z").c_str()) +
           tail,
       kGpxBadPoint, 4, false, nullptr},
      {"tags that do not match", head + "<trkpt lat=\"1\" lon=\"2\">\n</trkseg>" + tail, kGpxBadXml,
       5, true, nullptr},
      {"an error after the last point", head + Point("1", "2", "2009-07-06T00:00:00Z") + "</trk>",
       kGpxBadXml, 5, true, nullptr},
      {"not XML after all", "<gpx> & </gpx>", kGpxBadXml, 1, true, nullptr},
      {"a DTD", "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [<!ENTITY a \"b\">]>\n<gpx/>\n", kGpxBadXml,
       2, true, "XML that cannot be read (a document type declaration, which is not read)"},
      {"nested 100 deep", "<gpx>\n" + Repeated("<a>", 100) + Repeated("</a>", 100) + "</gpx>",
       kGpxBadXml, 2, true, "XML that cannot be read (nested deeper than 64 elements)"},
      {"text after the root", "<gpx></gpx>\nmore", kGpxBadXml, 2, true, nullptr},
  };
  for (const Case& c : cases) {
    TakenPoints taken;
    const GpxRead read = Read(c.gpx, &taken);
    EXPECT_EQ(read.status, c.status) << c.name << ": " << read.problem;
    EXPECT_EQ(read.line, c.line) << c.name;
    EXPECT_EQ(read.column > 0, c.column) << c.name;
    EXPECT_FALSE(read.endsEarly) << c.name;
    if (c.problem != nullptr) EXPECT_STREQ(read.problem, c.problem) << c.name;
    if (c.status == kGpxBadXml) {
      EXPECT_EQ(std::string(read.problem).rfind("XML that cannot be read (", 0), 0u) << c.name;
    }
  }
}

// A number is read whole, however many characters up to its room: leading zeros, a long
// fraction, blanks around it.
TEST(GpxReader, ReadsNumbersWholeUpToTheirRoom) {
  const std::string sixty = std::string(56, '0') + "40.5";  // 60 characters
  const std::string gpx =
      "<gpx><trk><trkseg>\n" +
      Point(sixty.c_str(), (" " + std::string(63, '0') + "2 ").c_str(), "2009-07-06T00:00:00Z",
            "<ele>\n  0000012.25000000000000  \n</ele>") +
      "</trkseg></trk></gpx>\n";
  TakenPoints taken;
  const GpxRead read = Read(gpx, &taken);
  ASSERT_EQ(read.status, kGpxRead) << read.problem;
  ASSERT_EQ(taken.points.size(), 1u);
  EXPECT_EQ(taken.points[0].latitudeDeg, 40.5);
  EXPECT_EQ(taken.points[0].longitudeDeg, 2);
  EXPECT_EQ(taken.points[0].altitudeM, 12.25);
}

// What has no time or no place on the earth is left out, not the file, and told: a track or
// segment without a timed point by its track's name, the rest counted; the next point handed
// over is a restart.
TEST(GpxReader, LeavesOutWhatHasNoTimeOrPlace) {
  const std::string saved =  // as a Garmin unit saves a track: places without times
      "<trk><name>Saved\ntrack </name><trkseg>\n<trkpt lat=\"40.5\" lon=\"116\"/>\n"
      "<trkpt lat=\"40.6\" lon=\"116\"/>\n</trkseg></trk>\n";
  const std::string active = "<trk><name>Active Log</name><trkseg>\n" +
                             Point("40.0", "116.0", "2009-07-06T06:00:00Z") +
                             Point("40.001", "116.0", "2009-07-06T06:01:00Z") + "</trkseg>\n";
  struct Case {
    const char* name;
    std::string tracks;
    std::vector<double> latitudes;  // of the points handed over
    std::vector<bool> restarts;
    const char* notes;
  };
  const Case cases[] = {
      {"a saved track beside the active log",
       saved + active + "</trk>\n",
       {40, 40.001},
       {false, false},
       "left out: track 'Saved track' (2 points without times)"},
      {"a track without a name and without times",
       "<trk><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>\n" + active + "</trk>\n",
       {40, 40.001},
       {false, false},
       "left out: a track without a name (1 point without a time)"},
      {"a segment without times in a timed track",
       active + "<trkseg><trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"1\" lon=\"3\"/></trkseg>" +
           "<trkseg>" + Point("40.01", "116.0", "2009-07-06T07:00:00Z") + "</trkseg></trk>\n",
       {40, 40.001, 40.01},
       {false, false, true},
       "left out: 1 segment of track 'Active Log' (2 points without times)"},
      {"a point without a time among timed ones",
       active + "<trkseg>" + Point("40.01", "116.0", "2009-07-06T07:00:00Z") +
           "<trkpt lat=\"40.02\" lon=\"116\"/>\n" +
           Point("40.03", "116.0", "2009-07-06T07:10:00Z") + "</trkseg></trk>\n",
       {40, 40.001, 40.01, 40.03},
       {false, false, true, true},
       "left out: 1 point without a time"},
      {"pause markers off the earth, as OpenTracks writes them",
       active + "<trkseg>" + Point("100", "116.0", "2009-07-06T06:30:00Z") +
           Point("200", "116.0", "2009-07-06T06:31:00Z") +
           Point("40.002", "-181", "2009-07-06T06:32:00Z") +
           Point("north", "116.0", "2009-07-06T06:33:00Z") +
           "<trkpt lon=\"116\"><time>2009-07-06T06:34:00Z</time></trkpt>" +
           Point("40.003", "180", "2009-07-06T06:40:00Z") +
           Point("-90", "-180", "2009-07-06T06:41:00Z") + "</trkseg></trk>\n",
       {40, 40.001, 40.003, -90},
       {false, false, true, false},
       "left out: 5 points off the earth (a latitude beyond 90 or a longitude beyond 180 degrees, "
       "or none)"},
  };
  for (const Case& c : cases) {
    TakenPoints taken;
    const GpxRead read = Read("<gpx>\n" + c.tracks + "</gpx>\n", &taken);
    ASSERT_EQ(read.status, kGpxRead) << c.name << ": " << read.problem;
    ASSERT_EQ(taken.points.size(), c.latitudes.size()) << c.name;
    for (std::size_t i = 0; i < taken.points.size(); ++i) {
      EXPECT_EQ(taken.points[i].latitudeDeg, c.latitudes[i]) << c.name << " " << i;
      EXPECT_EQ(taken.points[i].restart, c.restarts[i]) << c.name << " " << i;
    }
    EXPECT_STREQ(read.notes, c.notes) << c.name;
  }
}

// Notes beyond their room are summed up in their last line; long names are cut whole.
TEST(GpxReader, SumsUpTheNotesThatDoNotFit) {
  std::string gpx = "<gpx>\n";
  for (int i = 0; i < 30; ++i) {
    gpx += "<trk><name>" + std::string(70, static_cast<char>('a' + i % 26)) +
           "\u00e9</name>"
           "<trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>\n";
  }
  gpx += "<trk><trkseg>" + Point("1", "2", "2009-07-06T07:00:00Z") + "</trkseg></trk></gpx>\n";
  TakenPoints taken;
  const GpxRead read = Read(gpx, &taken);
  ASSERT_EQ(read.status, kGpxRead) << read.problem;
  const std::string notes = read.notes;
  EXPECT_EQ(
      notes.rfind("left out: track '" + std::string(64, 'a') + "' (1 point without a time)\n", 0),
      0u)
      << notes;
  const std::size_t said = CountOf(notes, "left out: track '");
  EXPECT_GE(said, 2u);
  EXPECT_NE(notes.find("\nleft out: " + std::to_string(30 - said) + " more"), std::string::npos)
      << notes;
  EXPECT_LT(notes.size(), sizeof read.notes);
}

// No entity is expanded and nothing outside the bytes is opened: a DTD ends the reading at once,
// however many entities it declares, and an external one names a file that is never read.
TEST(GpxReader, ExpandsNoEntityAndOpensNoFile) {
  std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [\n<!ENTITY lol \"lol\">\n";
  laughs += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n";
  // Each entity stands for ten of the one before: lol1 is 10 times "lol" and lol9 would be 10^9
  // times, about 3 GB of text if it were expanded.
  for (int i = 2; i <= 9; ++i) {
    laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) laughs += "&lol" + std::to_string(i - 1) + ";";
    laughs += "\">\n";
  }
  laughs +=
      "]>\n<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"><time>&lol9;</time></trkpt>"
      "</trkseg></trk></gpx>\n";
  const std::string external =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>\n"
      "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"><time>&secret;</time></trkpt>"
      "</trkseg></trk></gpx>\n";
  for (const std::string& gpx : {laughs, external}) {
    TakenPoints taken;
    const GpxRead read = Read(gpx, &taken);
    EXPECT_EQ(read.status, kGpxBadXml) << read.problem;
    // The declaration stands before the track, so the reading has to end before any point is
    // handed over.
    EXPECT_TRUE(taken.points.empty());
  }
}

using GpxTracks = ScratchDirTest;

// The bus ride as the GPX of a phone, its two walks in two segments: the same figures as the
// track file with the restart flag.
TEST_F(GpxTracks, ABusRideBetweenSegmentsAddsNoDistance) {
  std::string gpx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"test\">\n"
      "<trk><trkseg>\n";
  char line[200];
  for (const MadeFix& fix : BusRideWalk()) {
    if (fix.restart) gpx += "</trkseg><trkseg>\n";
    std::int64_t seconds = std::llround((fix.dateDays - 40000) * 86400);
    std::snprintf(line, sizeof line,
                  "<trkpt lat=\"%.10f\" lon=\"%.10f\"><ele>45.72</ele>"
                  "<time>2009-07-%02dT%02d:%02d:%02dZ</time></trkpt>\n",
                  fix.latitudeDeg, fix.longitudeDeg, 6 + static_cast<int>(seconds / 86400),
                  static_cast<int>(seconds / 3600 % 24), static_cast<int>(seconds / 60 % 60),
                  static_cast<int>(seconds % 60));
    gpx += line;
  }
  gpx += "</trkseg></trk>\n</gpx>\n";
  WriteFile("walk.gpx", gpx);
  WriteFile("walk.plt", BusRidePlt());
  struct Figures {
    double hours, km;
    std::vector<double> bands;
  };
  std::vector<Figures> figures;
  for (const char* path : {"walk.gpx", "walk.plt"}) {
    SetTrackTraceStream(track, nullptr);
    const TrackLoad load = RunTrackPipeline(track, TrackFile(path));
    SetTrackTraceStream(track, stdout);
    ASSERT_EQ(load.status, kTrackLoaded) << path << ": " << load.problem;
    ASSERT_EQ(load.count, 122) << path;
    figures.push_back({TrackTotalHours(track, FirstEntries(load.count)),
                       TrackTotalKm(track, FirstEntries(load.count)),
                       std::vector<double>(track.bandTotals, track.bandTotals + kSpeedBandCount)});
  }
  const Figures& fromGpx = figures[0];
  EXPECT_NEAR(fromGpx.km, 9, 1e-5);
  EXPECT_NEAR(fromGpx.hours, 2.5, 1e-9);
  EXPECT_NEAR(fromGpx.bands[kBandBelowHalf], 0.5, 1e-9);
  EXPECT_EQ(fromGpx.bands[kBandAtLeast6], 0);
  EXPECT_NEAR(fromGpx.km, figures[1].km, 1e-9);
  EXPECT_NEAR(fromGpx.hours, figures[1].hours, 1e-9);
  for (int band = 0; band < kSpeedBandCount; ++band) {
    EXPECT_NEAR(fromGpx.bands[band], figures[1].bands[band], 1e-9) << band;
  }
}

// The trace of a GPX point has the shape of a data line's; an unchanged GPX file is replayed as
// a track file is, and a full load after it gives the same trace and table.
TEST_F(GpxTracks, TracesEachPointAndRepeatsAnUnchangedFile) {
  // Loading without a path reads plt.plt. The name is that of a track file, so the GPX must be
  // recognised by its content.
  WriteFile("plt.plt", "<gpx><trk><trkseg>\n" +
                           Point("40.5", "116.25", "2009-07-06T06:00:00Z", "<ele>12</ele>") +
                           Point("40.51", "116.25", "2009-07-06T06:00:30.5Z") +
                           "</trkseg></trk></gpx>\n");
  // Keeping loads is switched on for this test only and off again after the loop; the second run
  // can then be answered from the first.
  KeepTrackLoads(track, true);
  std::string traces[2];
  TrackLoad loads[2];
  for (int i = 0; i < 2; ++i) {
    // A new capture for each run keeps the two traces apart, and its text is taken before it goes
    // out of scope.
    TraceCapture trace(track);
    loads[i] = RunTrackPipeline(track);
    traces[i] = trace.Text();
  }
  KeepTrackLoads(track, false);
  // 06:00:30.5 is 21630.5 seconds, and divided by 86400 that is 0.25035301 of a day. The second
  // point has no elevation and is traced with 0.
  EXPECT_EQ(traces[0],
            "\n point 1  40.50000000   116.25000000   12.00000000   40000.25000000 "
            "\n point 2  40.51000000   116.25000000   0.00000000   40000.25035301 ");
  EXPECT_FALSE(loads[0].repeated);
  EXPECT_TRUE(loads[1].repeated);
  // A replay is not a new track, so the version must stay the same.
  EXPECT_EQ(loads[1].version, loads[0].version);
  EXPECT_EQ(traces[1], traces[0]);
  // The table must still hold the points after the replay, not only the trace.
  EXPECT_EQ(track.table[1].latitudeDeg, 40.51);
}

// Past 100,000 points the rest is counted, not stored, and the limit is said once.
TEST_F(GpxTracks, KeepsTheFirst100000Points) {
  std::string gpx = "<gpx><trk><trkseg>\n";
  // A point's line has 75 characters, so 90 for each leaves room and the text of some 9 MB is
  // built without being moved.
  gpx.reserve(100020 * 90);
  char line[128];
  for (int i = 0; i < kMaxTrackPoints + 20; ++i) {
    // One point a second. After 86,400 points the hours start again at 0 on the same date; the
    // checks below look at counts and the trace, not at times.
    std::snprintf(
        line, sizeof line,
        "<trkpt lat=\"40\" lon=\"%.6f\"><time>2009-07-06T%02d:%02d:%02dZ</time></trkpt>\n",
        116 + i * 1e-5, i / 3600 % 24, i / 60 % 60, i % 60);
    gpx += line;
  }
  gpx += "</trkseg></trk></gpx>\n";
  WriteFile("plt.plt", gpx);
  // The capture has to exist before the load, or the trace would go elsewhere.
  TraceCapture trace(track);
  const TrackLoad load = LoadTrack(track);
  EXPECT_EQ(load.status, kTrackLoaded);
  EXPECT_EQ(load.count, kMaxTrackPoints);
  EXPECT_TRUE(load.limitReached);
  // The points past the limit are still counted here, while count stays at what the table holds.
  EXPECT_EQ(load.fixesInFile, kMaxTrackPoints + 20);
  const std::string text = trace.Text();
  // Has to match the program's message byte for byte, its spelling and double space included.
  const std::string limit = "\nplease constract your point number less  than 100000\n";
  ASSERT_NE(text.find(limit), std::string::npos);
  // find gives the first place the message occurs. If that is already the end of the trace, no
  // second one can follow.
  EXPECT_EQ(text.find(limit), text.size() - limit.size()) << "said once, at the end";
}

}  // namespace

namespace {

// A TCX file as a watch exports it: laps of tracks of points.
std::string TcxPoint(const char* time, const char* lat, const char* lon, const char* more = "") {
  std::string point = std::string("<Trackpoint><Time>") + time + "</Time>";
  if (lat != nullptr) {
    point += std::string("<Position><LatitudeDegrees>") + lat +
             "</LatitudeDegrees><LongitudeDegrees>" + lon + "</LongitudeDegrees></Position>";
  }
  return point + more + "</Trackpoint>\n";
}

std::string Tcx(const std::vector<std::string>& laps) {
  std::string tcx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TrainingCenterDatabase "
      "xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\">\n<Activities>"
      "<Activity Sport=\"Other\"><Id>2009-07-06T06:00:00Z</Id>\n";
  for (const std::string& lap : laps) {
    tcx +=
        "<Lap StartTime=\"2009-07-06T06:00:00Z\"><TotalTimeSeconds>60</TotalTimeSeconds>"
        "<Track>\n" +
        lap + "</Track></Lap>\n";
  }
  return tcx + "</Activity></Activities>\n</TrainingCenterDatabase>\n";
}

// Every Trackpoint with a time and a position, in order; the first of a later track within a lap
// is a restart, the first of a later lap is not; a point of heart rate alone is left out, and its
// elevation is AltitudeMeters.
TEST(TcxReader, ReadsTheTrackpointsOfEveryLap) {
  const std::string tcx = Tcx(
      {TcxPoint("2009-07-06T06:00:00Z", "40.0", "116.0", "<AltitudeMeters>50.5</AltitudeMeters>") +
           TcxPoint("2009-07-06T06:00:30Z", nullptr, nullptr,
                    "<HeartRateBpm><Value>120</Value></HeartRateBpm>") +
           TcxPoint("2009-07-06T06:01:00Z", "40.001", "116.0"),
       TcxPoint("2009-07-06T07:00:00Z", "40.01", "116.0") + "</Track><Track>\n" +
           TcxPoint("2009-07-06T07:01:00Z", "40.011", "116.0")});
  TakenPoints taken;
  const GpxRead read = Read(tcx, &taken);
  ASSERT_EQ(read.status, kGpxRead) << read.problem;
  EXPECT_FALSE(read.endsEarly);
  ASSERT_EQ(taken.points.size(), 4u);
  const double latitudes[] = {40, 40.001, 40.01, 40.011};
  const double minutes[] = {0, 1, 60, 61};
  // The second lap goes on from the first; its second Track, where the timer paused, starts anew.
  const bool restarts[] = {false, false, false, true};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(taken.points[i].latitudeDeg, latitudes[i]) << i;
    EXPECT_EQ(taken.points[i].longitudeDeg, 116) << i;
    EXPECT_EQ(taken.points[i].dateDays, kDay40000 + (360 + minutes[i]) / 1440) << i;
    EXPECT_EQ(taken.points[i].restart, restarts[i]) << i;
  }
  EXPECT_TRUE(taken.points[0].hasAltitude);
  EXPECT_EQ(taken.points[0].altitudeM, 50.5);
  EXPECT_FALSE(taken.points[1].hasAltitude);
}

// The first walk's figures of a file read in pieces of piece bytes (all at once for 0), which
// must load count fixes: hours, km, moving hours, band hours, and each fix's altitude and
// segment code. Empty where the load is not as it must be (and said).
std::vector<double> FiguresOfWalk(Track& track, const std::string& file, std::size_t piece,
                                  int count, const char* name) {
  const TrackLoad load = RunTrackPipeline(track, TrackBytes(file.data(), file.size(), piece));
  EXPECT_EQ(load.status, kTrackLoaded) << name << ": " << load.problem;
  EXPECT_EQ(load.count, count) << name;
  if (load.status != kTrackLoaded || load.count != count) return {};
  const WalkTotals totals = TotalsOfWalk(track, WalkOfTrack(track, 0));
  std::vector<double> values = {totals.hours, totals.km, totals.movingHours};
  values.insert(values.end(), totals.bandHours, totals.bandHours + kSpeedBandCount);
  for (int i = 0; i < load.count; ++i) {
    values.push_back(track.table[i].altitudeM);
    values.push_back(track.table[i].segmentCode);
  }
  return values;
}

// A watch's laps are splits of one walk: a TCX of two laps has the figures of the GPX of one
// segment, and one of two tracks in a lap (the timer paused) those of two segments.
TEST(TcxReader, ALapIsNoRestartATrackIs) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  SetTrackTraceStream(track, nullptr);
  const char* const times[] = {"2009-07-06T06:00:00Z", "2009-07-06T06:10:00Z",
                               "2009-07-06T06:20:00Z", "2009-07-06T06:40:00Z",
                               "2009-07-06T06:50:00Z"};
  const char* const latitudes[] = {"40.0", "40.01", "40.02", "40.03", "40.04"};
  auto points = [&](int from, int to, bool tcx) {
    std::string text;
    for (int i = from; i < to; ++i) {
      text +=
          tcx ? TcxPoint(times[i], latitudes[i], "116.0") : Point(latitudes[i], "116.0", times[i]);
    }
    return text;
  };
  auto gpx = [&](bool twoSegments) {
    return "<gpx><trk><trkseg>" + points(0, 3, false) + (twoSegments ? "</trkseg><trkseg>" : "") +
           points(3, 5, false) + "</trkseg></trk></gpx>";
  };
  struct Case {
    const char* name;
    std::string tcx;
    std::string gpx;
  };
  const Case cases[] = {
      {"two laps", Tcx({points(0, 3, true), points(3, 5, true)}), gpx(false)},
      {"two tracks in a lap", Tcx({points(0, 3, true) + "</Track><Track>\n" + points(3, 5, true)}),
       gpx(true)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FiguresOfWalk(track, c.tcx, 0, 5, c.name), FiguresOfWalk(track, c.gpx, 0, 5, c.name))
        << c.name;
  }
}

// KML's gx:Track as phones and Google Earth write it: its whens all first and then its coords,
// or each when with its coord; an empty coord where the walker paused starts anew, as a later
// gx:Track of a gx:MultiTrack does. Each has the figures of the same walk as GPX.
TEST(KmlReader, ReadsGxTracksAsTheirGpxIsRead) {
  const TrackHolder owned = NewTrack();
  Track& track = *owned;
  SetTrackTraceStream(track, nullptr);
  const char* const times[] = {"2009-07-06T06:00:00Z", "2009-07-06T06:01:00Z",
                               "2009-07-06T06:02:00Z", "2009-07-06T06:10:00Z",
                               "2009-07-06T06:11:00Z", "2009-07-06T06:12:00Z"};
  const char* const latitudes[] = {"40.0", "40.001", "40.002", "40.003", "40.004", "40.005"};
  auto when = [&](int i) { return std::string("<when>") + times[i] + "</when>"; };
  auto coord = [&](int i) {
    return std::string("<gx:coord>116.3 ") + latitudes[i] + " 45.5</gx:coord>\n";
  };
  auto kml = [](const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\" "
           "xmlns:gx=\"http://www.google.com/kml/ext/2.2\"><Document><Placemark>" +
           body + "</Placemark></Document></kml>\n";
  };
  auto gpx = [&](std::vector<int> restarts, std::vector<int> leftOut) {
    std::string text = "<gpx><trk><trkseg>";
    for (int i = 0; i < 6; ++i) {
      if (std::find(leftOut.begin(), leftOut.end(), i) != leftOut.end()) continue;
      if (std::find(restarts.begin(), restarts.end(), i) != restarts.end()) {
        text += "</trkseg><trkseg>";
      }
      text += Point(latitudes[i], "116.3", times[i], "<ele>45.5</ele>");
    }
    return text + "</trkseg></trk></gpx>";
  };
  std::string whensFirst = "<gx:Track>";
  for (int i = 0; i < 6; ++i) whensFirst += when(i);
  for (int i = 0; i < 6; ++i) whensFirst += coord(i);
  std::string takingTurns = "<gx:Track>";
  for (int i = 0; i < 6; ++i) takingTurns += when(i) + (i == 3 ? "<gx:coord/>" : coord(i));
  std::string multi = "<gx:MultiTrack><gx:Track>";
  for (int i = 0; i < 3; ++i) multi += when(i) + coord(i);
  multi += "</gx:Track><gx:Track>";
  for (int i = 3; i < 6; ++i) multi += when(i) + coord(i);
  struct Case {
    const char* name;
    std::string kml;
    std::string gpx;
    int count;
  };
  const Case cases[] = {
      {"whens first", kml(whensFirst + "</gx:Track>"), gpx({}, {}), 6},
      {"whens and coords in turn, a pause", kml(takingTurns + "</gx:Track>"), gpx({4}, {3}), 5},
      {"a multi-track", kml(multi + "</gx:Track></gx:MultiTrack>"), gpx({3}, {}), 6},
  };
  for (const Case& c : cases) {
    const std::vector<double> fromGpx = FiguresOfWalk(track, c.gpx, 0, c.count, c.name);
    EXPECT_EQ(FiguresOfWalk(track, c.kml, 0, c.count, c.name), fromGpx) << c.name;
    EXPECT_EQ(FiguresOfWalk(track, c.kml, 5, c.count, c.name), fromGpx) << c.name << ", in pieces";
  }
}

TEST(TcxReader, RefusesAsForGpx) {
  struct Case {
    const char* name;
    std::string tcx;
    GpxStatus status;
    const char* problem;
  };
  const Case cases[] = {
      {"no trackpoints", Tcx({}), kGpxNoTimes, "no track points"},
      {"heart rate alone", Tcx({TcxPoint("2009-07-06T06:00:00Z", nullptr, nullptr)}), kGpxNoTimes,
       "no track points"},
      {"every point at one time",
       Tcx({TcxPoint("2009-07-06T06:00:00Z", "1", "2") +
            TcxPoint("2009-07-06T06:00:00Z", "1", "3")}),
       kGpxNoTimes, "one time"},
      {"a time that cannot be read", Tcx({TcxPoint("noon", "1", "2")}), kGpxBadPoint,
       "the time \"noon\" cannot be read"},
      {"a position without a longitude alone",
       Tcx({"<Trackpoint><Time>2009-07-06T06:00:00Z</Time><Position><LatitudeDegrees>1"
            "</LatitudeDegrees></Position></Trackpoint>\n"}),
       kGpxNoTimes, "no track points"},
      {"a latitude longer than its room",
       Tcx({TcxPoint("2009-07-06T06:00:00Z", ("1." + std::string(70, '0')).c_str(), "2")}),
       kGpxBadPoint, "a number longer than 64 characters"},
      {"a DTD", "<!DOCTYPE TrainingCenterDatabase>" + Tcx({}), kGpxBadXml, nullptr},
  };
  for (const Case& c : cases) {
    TakenPoints taken;
    const GpxRead read = Read(c.tcx, &taken);
    EXPECT_EQ(read.status, c.status) << c.name << ": " << read.problem;
    if (c.problem != nullptr) EXPECT_STREQ(read.problem, c.problem) << c.name;
  }
}

// A track of count points, one a second from 2009-07-06 06:00.
std::string GpxOfPoints(int count) {
  std::string gpx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"a phone\">\n"
      "<trk><name>walk</name><trkseg>\n";
  char line[160];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line,
                  "<trkpt lat=\"40.%06d\" lon=\"116.318417\"><ele>%d.5</ele>"
                  "<time>2009-07-06T06:%02d:%02dZ</time></trkpt>\n",
                  i, i % 50, i / 60 % 60, i % 60);
    gpx += line;
  }
  return gpx + "</trkseg></trk>\n</gpx>\n";
}

// A GPX in any of the single-byte encodings a declaration may name is read as its UTF-8 twin
// is, whatever its name's bytes (these stand for a character in each of them); a byte that
// stands for none is named where it stands, as is an encoding no table has.
TEST_F(GpxTracks, ReadsTheSingleByteEncodings) {
  auto gpx = [](const std::string& encoding, const std::string& name) {
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n<gpx><trk><name>" + name +
           "</name><trkseg>\n<trkpt lat=\"40\" lon=\"116\"><time>2009-07-06T00:00:00Z</time>"
           "</trkpt>\n<trkpt lat=\"40.01\" lon=\"116\"><time>2009-07-06T01:00:00Z</time>"
           "</trkpt>\n</trkseg></trk></gpx>\n";
  };
  const char* const encodings[] = {"ISO-8859-1",   "ISO-8859-2",   "ISO-8859-3",   "ISO-8859-4",
                                   "ISO-8859-5",   "ISO-8859-6",   "ISO-8859-7",   "ISO-8859-8",
                                   "ISO-8859-9",   "ISO-8859-10",  "ISO-8859-11",  "ISO-8859-13",
                                   "ISO-8859-14",  "ISO-8859-15",  "ISO-8859-16",  "windows-1250",
                                   "windows-1251", "windows-1252", "windows-1253", "windows-1254",
                                   "windows-1255", "windows-1256", "windows-1257", "windows-1258",
                                   "iso_8859-2",   "Latin1",       "cp1251",       "ISO8859-15"};
  SetTrackTraceStream(track, nullptr);
  const std::string twin = gpx("UTF-8", "walk");
  const TrackLoad expected = LoadTrack(track, TrackBytes(twin.data(), twin.size(), 0));
  ASSERT_EQ(expected.status, kTrackLoaded);
  const double hours = track.table[1].elapsedHours;
  for (const char* encoding : encodings) {
    const std::string text = gpx(encoding, "\x80\x84\x91\xA0\xA4\xAC walk");
    const TrackLoad load = LoadTrack(track, TrackBytes(text.data(), text.size(), 0));
    EXPECT_EQ(load.status, kTrackLoaded) << encoding << ": " << load.problem;
    EXPECT_EQ(load.count, 2) << encoding;
    EXPECT_EQ(track.table[1].elapsedHours, hours) << encoding;
  }
  struct Refused {
    const char* encoding;
    const char* name;
    int column;
  };
  const Refused refused[] = {
      {"windows-1252", "\x81", 17},  // no character in windows-1252
      {"ISO-8859-8", "ab\xC0", 19},  // nor in ISO-8859-8
      {"x-no-such-encoding", "walk", 31},
      {"ISO-8859-12", "walk", 31},  // there is none
  };
  for (const Refused& r : refused) {
    const std::string text = gpx(r.encoding, r.name);
    const TrackLoad load = LoadTrack(track, TrackBytes(text.data(), text.size(), 0));
    EXPECT_EQ(load.status, kTrackBadGpx) << r.encoding;
    EXPECT_EQ(load.problemLine, r.column == 31 ? 1 : 2) << r.encoding;
    EXPECT_EQ(load.problemColumn, r.column) << r.encoding;
  }
  SetTrackTraceStream(track, stdout);
}

// A GPX cut anywhere in its last kilobyte, as a file being written or a logger that stopped
// leaves it: the points read whole before the cut are the walk, and the load says it ends early;
// fed whole or in small pieces, it reads the same.
TEST_F(GpxTracks, ACutGpxIsThePointsBeforeTheCut) {
  const std::string gpx = GpxOfPoints(300);
  const std::string end = "</gpx>";
  for (std::size_t size = gpx.size() - 1024; size <= gpx.size(); size += 10) {
    const std::string cut = gpx.substr(0, size);
    const bool whole = cut.find(end) != std::string::npos;
    const int points = static_cast<int>(CountOf(cut, "</trkpt>"));
    for (std::size_t piece : {std::size_t{0}, std::size_t{7}}) {
      SetTrackTraceStream(track, nullptr);
      const TrackLoad load = LoadTrack(track, TrackBytes(cut.data(), cut.size(), piece));
      ASSERT_EQ(load.status, kTrackLoaded) << size << ": " << load.problem;
      EXPECT_EQ(load.count, points) << size;
      EXPECT_EQ(load.fixesInFile, points) << size;
      EXPECT_EQ(load.endsEarly, !whole) << size;
      EXPECT_FALSE(load.byteLimitReached) << size;
      if (points > 0) {
        EXPECT_EQ(track.table[points - 1].latitudeDeg, 40 + (points - 1) * 1e-6) << size;
      }
    }
  }
  SetTrackTraceStream(track, stdout);
}

// Beyond 64 MiB a load reads no further: a GPX cut there is its points before the cut, said as
// such, while an XML error anywhere before the end of what was read is named where it is.
TEST_F(GpxTracks, OnlyTheEndOfWhatWasReadIsTakenForTheCut) {
  const std::string head = GpxOfPoints(5);
  std::string valid = head.substr(0, head.rfind("</trkseg>"));
  std::string broken = valid + "<trkpt lat=\"1\" lon=\"2\"></trkseg>\n";
  const std::string filler = "<!-- a comment to make the file long -->\n";
  for (std::string* text : {&valid, &broken}) {
    text->reserve(kMaxTrackBytes + 2 * filler.size());
    while (text->size() <= kMaxTrackBytes) *text += filler;
  }
  SetTrackTraceStream(track, nullptr);
  const TrackLoad cut = LoadTrack(track, TrackBytes(valid.data(), valid.size(), 1 << 16));
  EXPECT_EQ(cut.status, kTrackLoaded) << cut.problem;
  EXPECT_EQ(cut.count, 5);
  EXPECT_TRUE(cut.byteLimitReached);
  EXPECT_FALSE(cut.endsEarly) << "the cut is said as the byte bound";
  const TrackLoad refused = LoadTrack(track, TrackBytes(broken.data(), broken.size(), 1 << 16));
  SetTrackTraceStream(track, stdout);
  EXPECT_EQ(refused.status, kTrackBadGpx);
  EXPECT_EQ(refused.problemLine, 9);
  EXPECT_GT(refused.problemColumn, 0);
  EXPECT_EQ(std::string(refused.problem).rfind("XML that cannot be read (", 0), 0u)
      << refused.problem;
}

// Elements nested ten million deep are refused at the 65th, at once, whatever follows.
TEST_F(GpxTracks, RefusesDeepNestingAtItsPlace) {
  std::string nest = "<gpx>";
  nest.reserve(30000010);
  for (int i = 0; i < 10000000; ++i) nest += "<a>";
  SetTrackTraceStream(track, nullptr);
  const TrackLoad load = LoadTrack(track, TrackBytes(nest.data(), nest.size(), 1 << 16));
  SetTrackTraceStream(track, stdout);
  EXPECT_EQ(load.status, kTrackBadGpx);
  EXPECT_STREQ(load.problem, "XML that cannot be read (nested deeper than 64 elements)");
  EXPECT_EQ(load.problemLine, 1);
  EXPECT_EQ(load.problemColumn, 5 + 63 * 3 + 1);
}

}  // namespace
