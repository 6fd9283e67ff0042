#include "track/track_reader.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "test_support.h"
#include "track/track.h"

namespace {

using TrackReader = ScratchDirTest;

constexpr TrackPoint kUntouched = {-1, -2, -3, -4, -5, -6, -7, -8, -9};

void FillTable(Track& track, const TrackPoint& value) {
  for (TrackPoint& point : track.table) point = value;
}

bool SamePoint(const TrackPoint& a, const TrackPoint& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Runs check in a child process as the user nobody (65534), which root may become: 0 when it
// held, 1 when it did not, 2 when the child could not become nobody.
template <typename Check>
int AsNobody(Check check) {
  const pid_t child = fork();
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
        setresuid(kNobody, kNobody, kNobody) != 0) {
      _exit(2);
    }
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return 3;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 4;
}

TEST_F(TrackReader, StoresThreeFixesAndTracesEveryLine) {
  FillTable(track, kUntouched);
  WriteFile("plt.plt", PltFile({"39.984702,116.318417,0,492,39744.1201851852,2008-10-23,02:53:04",
                                "39.984683,116.31845,0,492,39744.1202546296,2008-10-23,02:53:10",
                                "-1.5,2,1,-100,40000"}));
  TraceCapture trace(track);
  EXPECT_EQ(LoadTrack(track).count, 3);
  EXPECT_EQ(trace.Text(),
            "\n point -5\n point -4\n point -3\n point -2\n point -1\n point 0"
            "\n point 1  39.98470200   116.31841700   149.96160000   39744.12018519 "
            "\n point 2  39.98468300   116.31845000   149.96160000   39744.12025463 "
            "\n point 3  -1.50000000   2.00000000   -30.48000000   40000.00000000 ");
  EXPECT_EQ(track.table[0].latitudeDeg, 39.984702);
  EXPECT_EQ(track.table[0].longitudeDeg, 116.318417);
  EXPECT_EQ(track.table[0].altitudeM, 492 * 0.3048);
  EXPECT_EQ(track.table[0].dateDays, 39744.1201851852);
  EXPECT_EQ(track.table[2].altitudeM, -100 * 0.3048);
  // Only latitudeDeg, longitudeDeg, altitudeM and dateDays are written, and nothing past the
  // count.
  EXPECT_EQ(track.table[1].segmentKm, kUntouched.segmentKm);
  EXPECT_EQ(track.table[1].speedKmh, kUntouched.speedKmh);
  EXPECT_TRUE(SamePoint(track.table[3], kUntouched));
}

TEST_F(TrackReader, WritesTheTraceToStandardOutputByDefault) {
  WriteFile("plt.plt", PltFile({"1,2,0,100,3"}));
  testing::internal::CaptureStdout();
  EXPECT_EQ(LoadTrack(track).count, 1);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n point -5\n point -4\n point -3\n point -2\n point -1\n point 0"
            "\n point 1  1.00000000   2.00000000   30.48000000   3.00000000 ");
}

TEST_F(TrackReader, CountsOnlyLinesEndedByALineFeed) {
  struct Case {
    const char* name;
    std::string bytes;
    int expected;
  };
  const std::string header = PltFile({});
  const Case cases[] = {
      {"empty file", "", 0},
      {"header only", header, 0},
      {"five lines", "a\nb\nc\nd\ne\n", 0},
      {"fix without line feed", header + "1,2,0,3,4", 0},
      {"last fix without line feed", header + "1,2,0,3,4\n5,6,0,7,8", 1},
      {"blank line after header, then a fix", header + "\n1,2,0,3,4\n", 2},
      {"blank line after header alone: no fixes", header + "\n", 0},
      {"lone carriage returns", "a\rb\rc\rd\re\rf\rg\r", 0},
  };
  for (const Case& c : cases) {
    WriteFile("plt.plt", c.bytes);
    TraceCapture trace(track);
    EXPECT_EQ(LoadTrack(track).count, c.expected) << c.name;
  }
}

TEST_F(TrackReader, ShortLinesKeepTheFieldsTheyDoNotHold) {
  FillTable(track, kUntouched);
  WriteFile("plt.plt", PltFile({"", "7,8,9", "1,2,0,3"}));
  TraceCapture trace(track);
  EXPECT_EQ(LoadTrack(track).count, 3);
  // A blank line converts column 1 only.
  EXPECT_EQ(track.table[0].latitudeDeg, 0);
  EXPECT_EQ(track.table[0].longitudeDeg, kUntouched.longitudeDeg);
  EXPECT_EQ(track.table[0].dateDays, kUntouched.dateDays);
  EXPECT_EQ(track.table[1].latitudeDeg, 7);
  EXPECT_EQ(track.table[1].longitudeDeg, 8);
  EXPECT_EQ(track.table[1].altitudeM, kUntouched.altitudeM);
  EXPECT_EQ(track.table[1].dateDays, kUntouched.dateDays);
  EXPECT_EQ(track.table[2].altitudeM, 3 * 0.3048);
  EXPECT_EQ(track.table[2].dateDays, kUntouched.dateDays);
  EXPECT_EQ(trace.Text().substr(trace.Text().find("\n point 1")),
            "\n point 1  0.00000000 "
            "\n point 2  7.00000000   8.00000000 "
            "\n point 3  1.00000000   2.00000000   0.91440000 ");
}

TEST_F(TrackReader, IgnoresColumnThreeAndColumnsPastFive) {
  WriteFile("plt.plt", PltFile({"1,2,segment 9e9,100,5,2008-10-23,02:53:04,1e300,,,x"}));
  TraceCapture trace(track);
  EXPECT_EQ(LoadTrack(track).count, 1);
  EXPECT_EQ(track.table[0].altitudeM, 30.48);
  EXPECT_EQ(track.table[0].dateDays, 5);
  EXPECT_EQ(trace.Text().substr(trace.Text().find("\n point 1")),
            "\n point 1  1.00000000   2.00000000   30.48000000   5.00000000 ");
}

TEST_F(TrackReader, CarriageReturnLineFeedReadsLikeLineFeed) {
  const std::initializer_list<const char*> fixes = {
      "39.984702,116.318417,0,492,39744.1201851852,2008-10-23,02:53:04", "1,2,0,3,4", "",
      "5,6,0,7,8"};
  WriteFile("plt.plt", PltFile(fixes, "\n"));
  TrackPoint unix[4];
  std::string unixTrace;
  {
    TraceCapture trace(track);
    ASSERT_EQ(LoadTrack(track).count, 4);
    unixTrace = trace.Text();
    std::memcpy(unix, track.table, sizeof unix);
  }
  FillTable(track, kUntouched);
  std::memcpy(track.table, unix, sizeof unix);  // blank line keeps fields: start alike
  WriteFile("plt.plt", PltFile(fixes, "\r\n"));
  TraceCapture trace(track);
  ASSERT_EQ(LoadTrack(track).count, 4);
  EXPECT_EQ(trace.Text(), unixTrace);
  EXPECT_EQ(std::memcmp(unix, track.table, sizeof unix), 0);
}

TEST_F(TrackReader, FollowsTheTextModeRules) {
  struct Case {
    const char* name;
    std::string data;  // after the header
    int count;
    double lastLatitude;
    double lastDate;
  };
  const std::string nul(1, '\0');
  const Case cases[] = {
      // A carriage return not followed by a line feed stays and ends the number.
      {"lone CR", "1\r5,2,0,3,4\r\n", 1, 1, 4},
      {"CR CR LF", "1,2,0,3,4\r\r\n", 1, 1, 4},
      {"0x1A ends the file",
       "1,2,0,3,4\n5,6,0,7,8\n\x1A"
       "9,9,0,9,9\n",
       2, 5, 8},
      {"0x1A inside a line", "1,2,0,3,4\n5,6,0,7,8\x1A\n", 1, 1, 4},
      {"NUL ends a number", "1" + nul + "9,2,0,3,4\n", 1, 1, 4},
  };
  for (const Case& c : cases) {
    WriteFile("plt.plt", PltFile({}) + c.data);
    TraceCapture trace(track);
    int n = LoadTrack(track).count;
    ASSERT_EQ(n, c.count) << c.name;
    EXPECT_EQ(track.table[n - 1].latitudeDeg, c.lastLatitude) << c.name;
    EXPECT_EQ(track.table[n - 1].dateDays, c.lastDate) << c.name;
  }
}

// Long lines and columns keep their first characters; the rest up to the next comma or line
// feed is dropped, and the line still counts once.
TEST_F(TrackReader, CutsLongLinesAndColumns) {
  FillTable(track, kUntouched);
  const std::string longColumn = "0." + std::string(50, '0') + "1";  // 53 characters
  const std::string keptColumn = longColumn.substr(0, 49);
  // Column 5 starts at character 250: only "1234" of it lies within the 254 kept.
  const std::string longLine =
      "1,2," + std::string(243, 'x') + ",3,12345678,x" + std::string(300, 'y') + "\r";
  ASSERT_EQ(longLine.find("12345678"), 250u);
  const std::string data = longColumn + "," + longColumn + ",0,1,5\n" + longLine +
                           "\n"
                           "7,8,0,9,10\n";
  WriteFile("plt.plt", PltFile({}) + data);
  TraceCapture trace(track);
  ASSERT_EQ(LoadTrack(track).count, 3);
  EXPECT_EQ(track.table[0].latitudeDeg, std::strtod(keptColumn.c_str(), nullptr));
  EXPECT_EQ(track.table[0].longitudeDeg, std::strtod(keptColumn.c_str(), nullptr));
  EXPECT_NE(track.table[0].latitudeDeg, std::strtod(longColumn.c_str(), nullptr));
  EXPECT_EQ(track.table[1].dateDays, 1234);
  EXPECT_EQ(track.table[2].latitudeDeg, 7);
  EXPECT_EQ(track.table[2].dateDays, 10);
}

TEST_F(TrackReader, ALineOf254CharactersIsKeptWhole) {
  // 254 characters before CR LF: all kept, the CR dropped.
  std::string line = "1,2," + std::string(241, 'x') + ",3,123456";
  ASSERT_EQ(line.size(), 254u);
  WriteFile("plt.plt", PltFile({line.c_str()}));
  TraceCapture trace(track);
  ASSERT_EQ(LoadTrack(track).count, 1);
  EXPECT_EQ(track.table[0].dateDays, 123456);
}

std::string ManyFixes(int count, bool lastLineFeed) {
  std::string text = PltFile({}, "\n");
  for (int i = 1; i <= count; ++i) {
    text += std::to_string(i) + ",1,0,0,0";
    if (i < count || lastLineFeed) text += '\n';
  }
  return text;
}

TEST_F(TrackReader, StopsAtTheLimitOf100000Fixes) {
  struct Case {
    int fixes;
    bool lastLineFeed;
    bool limitMessage;
  };
  const int limit = kMaxTrackPoints;
  const Case cases[] = {{limit, true, false},
                        {limit + 1, true, true},
                        {limit + 1, false, false},
                        {limit + 50, true, true}};
  const std::string message = "\nplease constract your point number less  than 100000\n";
  for (const Case& c : cases) {
    track.table[kMaxTrackPoints - 1].latitudeDeg = -1;
    WriteFile("plt.plt", ManyFixes(c.fixes, c.lastLineFeed));
    TraceCapture trace(track);
    TrackLoad load = LoadTrack(track);
    EXPECT_EQ(load.count, kMaxTrackPoints) << c.fixes;
    EXPECT_EQ(load.limitReached, c.limitMessage) << c.fixes;
    EXPECT_EQ(load.fixesInFile, c.lastLineFeed ? c.fixes : c.fixes - 1) << c.fixes;
    EXPECT_EQ(track.table[kMaxTrackPoints - 1].latitudeDeg, 100000);
    std::string text = trace.Text();
    EXPECT_NE(text.find("\n point 100000  100000.00000000 "), std::string::npos);
    EXPECT_EQ(text.find("\n point 100001"), std::string::npos);
    std::size_t at = text.find(message);
    if (c.limitMessage) {
      ASSERT_NE(at, std::string::npos) << c.fixes;
      EXPECT_EQ(at + message.size(), text.size()) << "the limit message ends the trace";
    } else {
      EXPECT_EQ(at, std::string::npos) << c.fixes;
    }
  }
}

// Past the limit the fix lines are counted where the reader would have read them: lines ended
// by a line feed, up to a 0x1A byte or a line too long to be one.
TEST_F(TrackReader, CountsTheFixLinesPastTheLimit) {
  struct Case {
    const char* name;
    std::string tail;  // after 100000 fixes, each ended by a line feed
    std::int64_t fixesInFile;
  };
  const std::string longLine(kMaxLineBytes + 1, 'x');
  const Case cases[] = {
      {"nothing more", "", 100000},
      {"one more", "1,1,0,0,0\n", 100001},
      {"blank lines", "\n\r\n\n", 100003},
      {"without a line feed at the end", "1,1,0,0,0\n2,2", 100001},
      {"0x1A ends the file",
       "1\n2\n\x1A"
       "3\n4\n",
       100002},
      {"an overlong line ends the reading", "1\n" + longLine + "\n2\n", 100001},
      {"a long line within the bound", "1\n" + std::string(kMaxLineBytes - 1, 'x') + "\n2\n",
       100003},
  };
  for (const Case& c : cases) {
    WriteFile("plt.plt", ManyFixes(kMaxTrackPoints, true) + c.tail);
    TraceCapture trace(track);
    TrackLoad load = LoadTrack(track);
    EXPECT_EQ(load.count, kMaxTrackPoints) << c.name;
    EXPECT_EQ(load.fixesInFile, c.fixesInFile) << c.name;
    EXPECT_EQ(load.status, kTrackLoaded) << c.name;
    // The same bytes in memory, a few at a time.
    const std::string bytes = ReadFile("plt.plt");
    TrackLoad pieces = LoadTrack(track, TrackBytes(bytes.data(), bytes.size(), 7));
    EXPECT_EQ(pieces.fixesInFile, c.fixesInFile) << c.name << " in pieces";
  }
}

// A file of size bytes, sparse: the usual header and one fix, then a line feed at the end of
// every 512 KiB, nothing (zeros) between them.
void WriteSparseTrack(const char* path, off_t size) {
  WriteFile(path, PltFile({"1,1,0,0,0"}, "\n"));
  int file = open(path, O_WRONLY);
  ASSERT_GE(file, 0);
  ASSERT_EQ(ftruncate(file, size), 0);
  // Every 512 KiB a line of zeros, then a fix: as many fixes as other lines, still a track.
  const char fix[] = "\n1,1,0,0,0\n";
  for (off_t at = 512 * 1024 - 1; at < size; at += 512 * 1024) {
    ASSERT_EQ(pwrite(file, fix, sizeof fix - 1, at - (sizeof fix - 2)), 11);
  }
  close(file);
}

// A load reads at most 64 MiB and takes the file as ending there, however far it goes on.
TEST_F(TrackReader, ReadsNoMoreThan64MiB) {
  struct Case {
    off_t size;
    int fixes;
    bool byteLimitReached;
  };
  const off_t kMiB = 1 << 20;
  const Case cases[] = {
      {64 * kMiB, 1 + 2 * 128, false},  // exactly the bound: all of it
      {64 * kMiB + 1, 1 + 2 * 128, true},
      {5376 * kMiB, 1 + 2 * 128, true},  // 5.25 GiB
  };
  for (const Case& c : cases) {
    WriteSparseTrack("plt.plt", c.size);
    TraceCapture trace(track);
    TrackLoad load = LoadTrack(track);
    EXPECT_EQ(load.status, kTrackLoaded) << c.size;
    EXPECT_EQ(load.count, c.fixes) << c.size;
    EXPECT_EQ(load.byteLimitReached, c.byteLimitReached) << c.size;
  }
}

TEST_F(TrackReader, CountsEveryFixInAFileWithinTheLimit) {
  WriteFile("plt.plt", ManyFixes(12, false));
  TraceCapture trace(track);
  TrackLoad load = LoadTrack(track);
  EXPECT_EQ(load.count, 11);
  EXPECT_EQ(load.fixesInFile, 11);
  EXPECT_FALSE(load.limitReached);
}

TEST_F(TrackReader, ReadsAcrossChunkBoundaries) {
  // Lines of every length around the 64 KiB read size, CR LF split at the boundary too.
  std::string text = PltFile({});
  int i = 0;
  while (text.size() < 3 * 65536) {
    text += std::to_string(i % 90) + "." + std::string(static_cast<std::size_t>(i % 37), '5') +
            ",1," + std::string(50, 'x') + "," + std::to_string(i) + "," + std::to_string(i) +
            "\r\n";
    ++i;
  }
  for (std::size_t shift = 0; shift < 3; ++shift) {
    std::string shifted = std::string(shift, 'h') + text;
    WriteFile("plt.plt", shifted);
    std::string fromFile;
    int n = 0;
    {
      TraceCapture trace(track);
      n = LoadTrack(track).count;
      fromFile = trace.Text();
    }
    TraceCapture trace(track);
    EXPECT_EQ(LoadTrack(track, TrackBytes(shifted.data(), shifted.size())).count, n);
    EXPECT_EQ(trace.Text(), fromFile);
    EXPECT_EQ(n, i);
    EXPECT_EQ(track.table[n - 1].dateDays, n - 1);
  }
}

TEST_F(TrackReader, LoadingTwiceGivesTheSameTable) {
  WriteFile("plt.plt", PltFile({"1,2,0,3,4", "5,6,0,7,8", "9,10,0,11,12"}));
  TraceCapture trace(track);
  ASSERT_EQ(LoadTrack(track).count, 3);
  TrackPoint first[3];
  std::memcpy(first, track.table, sizeof first);
  ASSERT_EQ(LoadTrack(track).count, 3);
  EXPECT_EQ(std::memcmp(first, track.table, sizeof first), 0);
  // A shorter file leaves the later entries as they were.
  WriteFile("plt.plt", PltFile({"20,21,0,22,23"}));
  ASSERT_EQ(LoadTrack(track).count, 1);
  EXPECT_EQ(track.table[0].latitudeDeg, 20);
  EXPECT_TRUE(SamePoint(track.table[1], first[1]));
  EXPECT_TRUE(SamePoint(track.table[2], first[2]));
}

TEST_F(TrackReader, LeavesFailuresToTheCallerWithTheirReason) {
  TraceCapture trace(track);
  TrackLoad missing = LoadTrack(track);
  EXPECT_EQ(missing.status, kTrackOpenFailed);
  EXPECT_EQ(missing.count, 0);
  EXPECT_EQ(missing.error, ENOENT);
  EXPECT_EQ(LoadTrack(track, TrackFile("missing.plt")).status, kTrackOpenFailed);
  WriteFile("locked.plt", PltFile({"1,2,0,3,4"}));
  ASSERT_EQ(chmod("locked.plt", 0), 0);
  if (geteuid() != 0) {
    TrackLoad locked = LoadTrack(track, TrackFile("locked.plt"));
    EXPECT_EQ(locked.status, kTrackOpenFailed);
    EXPECT_EQ(locked.error, EACCES);
  } else {
    // Root reads it all the same: the loads are made as the user nobody, who may enter the
    // folder and read a file open to all, but not this one.
    ASSERT_EQ(chmod(".", 0755), 0);
    WriteFile("open.plt", PltFile({"1,2,0,3,4"}));
    ASSERT_EQ(chmod("open.plt", 0644), 0);
    EXPECT_EQ(AsNobody([&] {
                SetTrackTraceStream(track, nullptr);
                const TrackLoad open = LoadTrack(track, TrackFile("open.plt"));
                const TrackLoad locked = LoadTrack(track, TrackFile("locked.plt"));
                return open.status == kTrackLoaded && locked.status == kTrackOpenFailed &&
                       locked.error == EACCES;
              }),
              0)
        << "as nobody: the open file read, the locked one refused with EACCES";
  }
  // A regular file that fails while it is read: the kernel's view of our own memory, read from
  // address 0, which is never mapped.
  ASSERT_EQ(symlink("/proc/self/mem", "mem.plt"), 0);
  TrackLoad unreadable = LoadTrack(track, TrackFile("mem.plt"));
  EXPECT_EQ(unreadable.status, kTrackReadFailed);
  EXPECT_EQ(unreadable.count, 0);
  EXPECT_EQ(unreadable.error, EIO);
  EXPECT_EQ(trace.Text(), "");
}

// Anything but a regular file is refused at once, without reading and without waiting for a
// writer: a FIFO nobody writes to would otherwise keep the open waiting for ever, and a device
// that never ends would keep the read going.
TEST_F(TrackReader, RefusesWhatIsNoRegularFile) {
  ASSERT_EQ(mkdir("folder.plt", 0755), 0);
  ASSERT_EQ(mkfifo("fifo.plt", 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", "zero.plt"), 0);
  ASSERT_EQ(symlink("/dev/null", "null.plt"), 0);
  TraceCapture trace(track);
  for (const char* path : {"folder.plt", "fifo.plt", "zero.plt", "null.plt"}) {
    TrackLoad load = LoadTrack(track, TrackFile(path));
    EXPECT_EQ(load.status, kTrackNotRegular) << path;
    EXPECT_EQ(load.count, 0) << path;
  }
  EXPECT_EQ(trace.Text(), "");
}

// A line feed must come within kMaxLineBytes characters; where it does not, reading ends there
// as at the end of the file, in a file or in memory, whole or in pieces.
TEST_F(TrackReader, EndsAtALineWithoutAnEndInSight) {
  const std::string header = PltFile({"1,2,0,3,4"}, "\n");
  const std::string longest(kMaxLineBytes, '5');
  struct Case {
    const char* name;
    std::string bytes;
    int expected;
  };
  const Case cases[] = {
      {"longest line", header + longest + "\n6,7,0,8,9\n", 3},
      {"one character more", header + longest + "5\n6,7,0,8,9\n", 1},
      {"no line feed at all", header + std::string(3 * kMaxLineBytes, '\0'), 1},
  };
  for (const Case& c : cases) {
    WriteFile("plt.plt", c.bytes);
    TraceCapture trace(track);
    TrackLoad load = LoadTrack(track);
    EXPECT_EQ(load.status, kTrackLoaded) << c.name;
    EXPECT_EQ(load.count, c.expected) << c.name;
    for (std::size_t piece : {std::size_t{0}, std::size_t{4096}, std::size_t{100000}}) {
      EXPECT_EQ(LoadTrack(track, TrackBytes(c.bytes.data(), c.bytes.size(), piece)).count,
                c.expected)
          << c.name << " in pieces of " << piece;
    }
  }
}

TEST_F(TrackReader, NoTraceWhenTheStreamIsNull) {
  WriteFile("plt.plt", PltFile({"1,2,0,3,4"}));
  SetTrackTraceStream(track, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(LoadTrack(track).count, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  SetTrackTraceStream(track, stdout);
}

}  // namespace

namespace {

// text as UTF-16, its byte order mark first, little end first or big (ASCII text only).
std::string Utf16(const std::string& text, bool bigEndFirst) {
  std::string bytes = bigEndFirst ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : text) bytes += bigEndFirst ? std::string{'\0', c} : std::string{c, '\0'};
  return bytes;
}

// XML is told by its first non-blank byte, within the first kSniffBytes bytes, or by UTF-16's byte
// order mark, whatever pieces the bytes come in, and read as XML: no line of it is stored or
// traced as a track file's.
TEST_F(TrackReader, ReadsXmlAsXmlNotAsLines) {
  struct Case {
    const char* name;
    std::string bytes;
    TrackLoadStatus status;
  };
  const std::string blanks(kSniffBytes - 1, ' ');
  const std::string gpx =
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\">"
      "<time>2009-07-06T06:00:00Z</time></trkpt></trkseg></trk></gpx>\n";
  const Case cases[] = {
      {"GPX", "<?xml version=\"1.0\"?>\n<gpx>\n</gpx>\n", kTrackNoTimes},
      {"after blank lines", "\r\n\n  \t\n<kml>\n</kml>\n", kTrackNoTimes},
      {"after a byte order mark", "\xEF\xBB\xBF<gpx></gpx>\n", kTrackNoTimes},
      {"the last byte looked at", blanks + "<kml/>\n", kTrackNoTimes},
      {"past the bytes looked at", blanks + " <gpx>\n", kTrackNoFixes},  // a header line
      {"a track", PltFile({"1,2,0,3,4"}), kTrackLoaded},
      {"UTF-16, little end first", Utf16(gpx, false), kTrackLoaded},
      {"UTF-16, big end first", Utf16(gpx, true), kTrackLoaded},
      {"a byte order mark half", "\xFF" + PltFile({"1,2,0,3,4"}), kTrackLoaded},
      {"'<' later in a track", PltFile({"1,2,0,3,4", "<1,2,0,3,4"}), kTrackLoaded},
      {"blank lines only", std::string(50, '\n'), kTrackNoFixes},
      // The 0x1A byte ends the text before the '<': what follows it is no track's.
      {"a 0x1A first", " \x1A<gpx>\n", kTrackNotATrack},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
      TraceCapture trace(track);
      FillTable(track, kUntouched);
      TrackLoad load = LoadTrack(track, TrackBytes(c.bytes.data(), c.bytes.size(), piece));
      EXPECT_EQ(load.status, c.status) << c.name << ", pieces of " << piece;
      if (c.status != kTrackLoaded && c.status != kTrackNotATrack && c.status != kTrackNoFixes) {
        EXPECT_EQ(load.count, 0) << c.name;
        EXPECT_EQ(trace.Text(), "") << c.name;
        EXPECT_TRUE(SamePoint(track.table[0], kUntouched)) << c.name;
      }
    }
    WriteFile("plt.plt", c.bytes);
    TraceCapture trace(track);
    EXPECT_EQ(LoadTrack(track).status, c.status) << c.name << ", from the file";
  }
}

}  // namespace

namespace {

// Bytes of a simple generator, the same on every run.
std::string MadeRandomBytes(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 12345;
  for (char& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

// A file that holds no track is told by its data lines: fewer than half of them, blank ones
// aside, begin with numbers in the latitude and longitude columns. The line where reading stops
// without a text file's end (a 0x1A byte with bytes after it, an overlong line) counts as no fix.
// Whatever the pieces the bytes come in, and from a file alike.
TEST_F(TrackReader, TellsAFileThatHoldsNoTrack) {
  struct Case {
    const char* name;
    std::string bytes;
    TrackLoadStatus status;
  };
  const std::string readme =
      "# trackchart\n\nShows a walk's speed over time.\n\n## Commands\n\n"
      "1. Build it\n2. Run it\n\nbash scripts/run.sh\n\nThe chart of 2024, 5 walks.\n"
      "| caption | where |\n|---|---|\n| a | b |\n";
  const std::string png = std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) + MadeRandomBytes(200);
  const std::string nmea =
      "$GPRMC,090000.000,A,4000.0000,N,11618.0000,E,0.00,0.00,221210,,,A*6E\r\n"
      "$GPGGA,090000.000,4000.0000,N,11618.0000,E,1,08,1.0,50.0,M,0.0,M,,*52\r\n";
  const Case cases[] = {
      {"a README", readme, kTrackNotATrack},
      {"random bytes", MadeRandomBytes(100 * 1024), kTrackNotATrack},
      {"zeros", std::string(kMaxLineBytes + 100, '\0'), kTrackNotATrack},
      {"a picture", png, kTrackNotATrack},
      {"fewer fixes than other lines", PltFile({"1,2,0,3,4", "walk", "home"}), kTrackNotATrack},
      {"half of the lines fixes", PltFile({"1,2,0,3,4", "walk"}), kTrackLoaded},
      {"a latitude alone", PltFile({"1,x,0,3,4", "1,2,0,3,4", "1"}), kTrackNotATrack},
      {"blank lines aside", PltFile({"", "1,2,0,3,4", " ", "\t", "x"}), kTrackLoaded},
      {"numbers after blanks", PltFile({" 1, 2,0,3,4", "x"}), kTrackLoaded},
      {"no data lines", PltFile({}), kTrackNoFixes},
      {"blank data lines alone", PltFile({"", " ", "\t", ""}), kTrackNoFixes},
      // A FIT file by its header, whatever it holds, read as FIT; NMEA sentences by their '$'.
      {"a FIT file", std::string("\x0E\x10\x8E\x08\x2A\x00\x00\x00.FIT\x5C\x3B", 14) + png,
       kTrackBadGpx},
      {"a FIT header with fixes after it",
       std::string("\x0E\x10\x8E\x08\x2A\x00\x00\x00.FIT\n\n", 14) + PltFile({"1,2,0,3,4"}),
       kTrackBadGpx},
      {"NMEA sentences", std::string(3, '\n') + nmea + nmea + nmea, kTrackOtherFormat},
      {"a few NMEA sentences", nmea, kTrackOtherFormat},
      {"NMEA sentences fewer than half of the lines", PltFile({"1,2,0,3,4"}) + nmea + nmea,
       kTrackNotATrack},
      {"a fix, then 0x1A and more", PltFile({"1,2,0,3,4"}) + "\x1A" + "abc\n", kTrackLoaded},
      {"0x1A and more before any fix", PltFile({}) + "\x1A" + "abc\n", kTrackNotATrack},
      {"a 0x1A at the end", PltFile({"1,2,0,3,4", "x"}) + "\x1A", kTrackLoaded},
      {"an overlong line after a fix", PltFile({"1,2,0,3,4"}) + std::string(kMaxLineBytes + 1, 'x'),
       kTrackLoaded},
  };
  for (const Case& c : cases) {
    const TrackLoadStatus expected = c.status;
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
      if (piece == 1 && c.bytes.size() > 10000) continue;
      TrackLoad load = LoadTrack(track, TrackBytes(c.bytes.data(), c.bytes.size(), piece));
      EXPECT_EQ(load.status, expected) << c.name << ", pieces of " << piece;
    }
    WriteFile("plt.plt", c.bytes);
    EXPECT_EQ(LoadTrack(track).status, expected) << c.name << ", from the file";
  }
}

// A FIT header is known by bytes 8 to 11: read in pieces shorter than that, the lines before
// it are held back until it is known, and the file reads as it does in one piece: as FIT, where
// its lines make no messages (no trace).
// A file shorter than the header is read when it ends.
TEST_F(TrackReader, KnowsAFitHeaderWhateverThePieces) {
  const std::string fit = std::string("H\nh\nh\nh\n.FIT\nh\n", 14) + PltFile({"1,2,0,3,4"});
  const std::string shortFile = "1,2,0\n";
  for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{9}}) {
    TraceCapture fitTrace(track);
    EXPECT_EQ(LoadTrack(track, TrackBytes(fit.data(), fit.size(), piece)).status, kTrackBadGpx)
        << piece;
    EXPECT_EQ(fitTrace.Text(), "") << "pieces of " << piece;
  }
  TraceCapture whole(track);
  const TrackLoad wholeLoad = LoadTrack(track, TrackBytes(shortFile.data(), shortFile.size()));
  const std::string wholeTrace = whole.Text();
  for (std::size_t piece : {std::size_t{1}, std::size_t{4}}) {
    TraceCapture inPieces(track);
    const TrackLoad load = LoadTrack(track, TrackBytes(shortFile.data(), shortFile.size(), piece));
    EXPECT_EQ(load.status, wholeLoad.status) << piece;
    EXPECT_EQ(inPieces.Text(), wholeTrace) << "pieces of " << piece;
  }
}

}  // namespace
