// Writes the sample track examples/plt.plt to standard output: a walk of 3.82 hours through a
// park, one fix every 10 seconds, with stops (repeated positions), a fix logged twice in the
// same second, and stretches in all seven speed bands. OziExplorer
// layout, CR LF line ends. The output depends on nothing but this file and the day count
// conversion of the track code.
#include <cmath>
#include <cstdio>

#include "track/day_count.h"

namespace {

struct Leg {
  int minutes;
  double speedKmh;
  double headingDeg;
};

// Walking, stopping, jogging and strolling, in the order walked.
constexpr Leg kLegs[] = {
    {18, 4.6, 40},  {12, 0, 0},     {22, 5.4, 95},  {16, 3.5, 150}, {9, 6.8, 200},
    {14, 2.6, 250}, {15, 0, 0},     {20, 1.2, 300}, {25, 4.2, 20},  {8, 0.3, 80},
    {17, 5.1, 130}, {11, 3.2, 175}, {13, 2.2, 230}, {10, 0, 0},     {19, 4.4, 280},
};

constexpr int kStepSeconds = 10;
constexpr double kStartLatitude = 39.990012;
constexpr double kStartLongitude = 116.306577;
constexpr double kStartDays = 40534.375;  // 2010-12-22 09:00:00
constexpr double kKmPerDegree = 6371.0 * 3.14159265358979 / 180;
constexpr int kTwiceLoggedStep = 300;  // this fix is written a second time, same second

void WriteFix(double latitude, double longitude, double altitudeFeet, long seconds) {
  double days = kStartDays + seconds / 86400.0;
  CivilTime time{};
  CivilTimeOfDays(days, &time);
  std::printf("%.6f,%.6f,0,%.0f,%.10f,%04d-%02d-%02d,%02d:%02d:%02d\r\n", latitude, longitude,
              altitudeFeet, days, time.year, time.month, time.day, time.hour, time.minute,
              time.second);
}

}  // namespace

int main() {
  std::printf(
      "OziExplorer Track Point File Version 2.1\r\n"
      "WGS 84\r\n"
      "Altitude is in Feet\r\n"
      "Reserved 3\r\n"
      "0,2,255,Sample walk,0,0,2,8421376\r\n"
      "0\r\n");
  double latitude = kStartLatitude;
  double longitude = kStartLongitude;
  long seconds = 0;
  int step = 0;
  WriteFix(latitude, longitude, 160, seconds);
  for (const Leg& leg : kLegs) {
    int steps = leg.minutes * 60 / kStepSeconds;
    for (int i = 0; i < steps; ++i, ++step) {
      // A gentle wobble of pace and heading, the same on every run.
      double pace = leg.speedKmh * (1 + 0.04 * std::sin(step * 0.09));
      double heading = (leg.headingDeg + 10 * std::sin(step * 0.13)) * 3.14159265358979 / 180;
      double km = pace * kStepSeconds / 3600;
      latitude += km * std::cos(heading) / kKmPerDegree;
      longitude +=
          km * std::sin(heading) / (kKmPerDegree * std::cos(latitude * 3.14159265358979 / 180));
      seconds += kStepSeconds;
      double altitude = 160 + 25 * std::sin(step * 0.01);
      WriteFix(latitude, longitude, altitude, seconds);
      if (step == kTwiceLoggedStep) {
        // The logger wrote this place twice within one second: a zero time step.
        WriteFix(latitude + 0.000020, longitude + 0.000015, altitude, seconds);
      }
    }
  }
  return 0;
}
