// Writes a watch's walk as a FIT file: a record a second, as a watch records them (time,
// position, distance, altitude, speed, heart rate, cadence, temperature), the timer stopped
// for a while in the middle.
// usage: write_fit_walk FILE RECORDS
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fit_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: write_fit_walk FILE RECORDS\n");
    return 2;
  }
  const long records = std::strtol(argv[2], nullptr, 10);
  FitFile fit;
  using F = FitFile;
  fit.Define(0, 0, {{0, 1, 0x00}, {4, 4, 0x86}});
  auto time = static_cast<std::uint32_t>(FitFile::Seconds(40000.375));
  fit.Data(0, {4, time});
  fit.Define(1, 20,
             {F::kTimestamp,
              F::kLatitude,
              F::kLongitude,
              {5, 4, 0x86},
              F::kEnhancedAltitude,
              {73, 4, 0x86},
              F::kHeartRate,
              {4, 1, 0x02},
              {13, 1, 0x01}});
  fit.Define(2, 21, {F::kTimestamp, F::kEvent, F::kEventType});
  double latitude = 40;
  double longitude = 116.3;
  double metres = 0;
  for (long i = 0; i < records; ++i) {
    if (i == records / 2) {
      fit.Data(2, {time, 0, 4});
      time += 120;
      fit.Data(2, {time, 0, 0});
    }
    const double heading = 0.001 * static_cast<double>(i);
    latitude += 1.3 / 111195 * std::cos(heading);
    longitude += 1.3 / 85000 * std::sin(heading);
    metres += 1.3;
    fit.Data(1,
             {time, FitFile::Semicircles(latitude), FitFile::Semicircles(longitude),
              static_cast<std::uint64_t>(metres * 100), 3250 + static_cast<std::uint64_t>(i % 40),
              1300, 110 + static_cast<std::uint64_t>(i % 20), 80, 21});
    time += 1;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 1;
  const std::string bytes = fit.Bytes();
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && written ? 0 : 1;
}
