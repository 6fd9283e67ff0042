// Helpers shared by the tests: a scratch working directory, files, trace capture, real tracks.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "track/track.h"
#include "track/track_reader.h"

// Runs each test in a fresh empty working directory, so that LoadTrack reads the test's own
// plt.plt.
class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/trackchart-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    previous_ = here;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(previous_.c_str()), 0);
    std::string command = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

  std::string dir_;
  std::string previous_;
  // Each test's own track.
  TrackHolder owned_ = NewTrack();
  Track& track = *owned_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What was written to a temporary file, from its start; the file is closed.
inline std::string ReadAndClose(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  std::fclose(file);
  return text;
}

#ifdef TRACKCHART_REAL_TRACKS
// The real GPS tracks beside the project, when they are there: every *.plt of the folder.
inline std::vector<std::string> RealTrackPaths() {
  std::vector<std::string> paths;
  if (DIR* dir = opendir(TRACKCHART_REAL_TRACKS)) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".plt") == 0) {
        paths.push_back(std::string(TRACKCHART_REAL_TRACKS) + "/" + name);
      }
    }
    closedir(dir);
  }
  return paths;
}
#endif

// Collects the trace of the track's loads made while it lives; standard output again
// afterwards.
class TraceCapture {
 public:
  explicit TraceCapture(Track& track) : track_(track), file_(std::tmpfile()) {
    SetTrackTraceStream(track_, file_);
  }
  ~TraceCapture() {
    SetTrackTraceStream(track_, stdout);
    std::fclose(file_);
  }
  std::string Text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, got);
    return text;
  }

 private:
  Track& track_;
  std::FILE* file_;
};

// A plt file with the usual six header lines and the given data lines, each ended by CR LF
// unless lineEnd says otherwise.
inline std::string PltFile(std::initializer_list<const char*> fixes, const char* lineEnd = "\r\n") {
  std::string text;
  const char* header[] = {"OziExplorer Track Point File Version 2.1",
                          "WGS 84",
                          "Altitude is in Feet",
                          "Reserved 3",
                          "0,2,255,Track,0,0,2,8421376",
                          "0"};
  for (const char* line : header) text += std::string(line) + lineEnd;
  for (const char* fix : fixes) text += std::string(fix) + lineEnd;
  return text;
}

// One fix of a walk made for a test.
struct MadeFix {
  double latitudeDeg;
  double longitudeDeg;
  double dateDays;
  bool restart;  // the logger started a new segment here
};

// Two one-hour walks due north at 4.5 km/h, a fix a minute, with a 30-minute bus ride of 10 km
// between them, the logger restarted for the second walk: 9 km walked in 2.5 hours.
inline std::vector<MadeFix> BusRideWalk() {
  // Degrees of latitude per kilometre on the sphere of the metrics: 180 / (6371.004 x 3.1415926).
  const double degreesPerKm = 180 / (6371.004 * 3.1415926);
  const double start = 40000.375;  // 2009-07-06 09:00 UTC
  std::vector<MadeFix> fixes;
  double latitude = 40;
  for (int minute = 0; minute <= 60; ++minute) {
    fixes.push_back(
        {latitude + minute * 0.075 * degreesPerKm, 116.3, start + minute / 1440.0, false});
  }
  latitude = fixes.back().latitudeDeg + 10 * degreesPerKm;
  for (int minute = 0; minute <= 60; ++minute) {
    fixes.push_back({latitude + minute * 0.075 * degreesPerKm, 116.3,
                     start + (90 + minute) / 1440.0, minute == 0});
  }
  return fixes;
}

// The walk as a track file, the restarts flagged in column 3 unless told not to.
inline std::string BusRidePlt(bool flagRestarts = true) {
  std::string text = PltFile({});
  char line[128];
  for (const MadeFix& fix : BusRideWalk()) {
    std::snprintf(line, sizeof line, "%.10f,%.10f,%d,150,%.12f\r\n", fix.latitudeDeg,
                  fix.longitudeDeg, fix.restart && flagRestarts ? 1 : 0, fix.dateDays);
    text += line;
  }
  return text;
}
