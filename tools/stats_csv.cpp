/*
 * Turns the figures of a walk or a period into one line of CSV text, doing no file work itself.
 * The two record functions append their fields in the fixed order of kStatsCsvHeader and
 * kSeasonCsvHeader, so a column is added or moved in both places at once. Floating-point figures
 * pass through CsvNumber and the track's name through CsvTextField, which builds on CsvField.
 */
#include "tools/stats_csv.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "track/day_count.h"
#include "track/speed_bands.h"
#include "track/track_reader.h"

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string CsvTextField(const std::string& text) {
  if (text.empty() || std::strchr("=+-@\t\r", text[0]) == nullptr) return CsvField(text);
  // =a.plt becomes '=a.plt, which CsvField leaves bare, so the quotes are added below; =a,b.plt
  // comes back quoted already.
  const std::string quoted = CsvField("'" + text);
  return quoted[0] == '"' ? quoted : '"' + quoted + '"';
}

std::string CsvNumber(double value) {
  if (std::isnan(value)) return "nan";
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string IsoUtcOfDays(double days) {
  CivilTime time{};
  if (!CivilTimeOfDays(days, &time)) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", time.year, time.month,
                time.day, time.hour, time.minute, time.second);
  return text;
}

std::string StatsCsvRecord(const std::string& file, const WalkTotals& walk,
                           std::int64_t fixesInFile, bool cutAtByteLimit, WalkNumber number) {
  std::string record = CsvTextField(file) + ',' + std::to_string(walk.fixes) + ',';
  // With no fixes the field stays empty, but its comma still follows, so later columns keep their
  // places.
  if (walk.fixes > 0) record += IsoUtcOfDays(walk.startDays);
  for (double value : {walk.hours, walk.km, walk.averageKmh}) record += ',' + CsvNumber(value);
  for (double hours : walk.bandHours) record += ',' + CsvNumber(hours);
  for (double share : walk.bandSharePercent) record += ',' + CsvNumber(share);
  record += ',' + std::to_string(fixesInFile) + ',';
  if (cutAtByteLimit) record += std::to_string(kMaxTrackBytes >> 20);
  for (double value : {walk.movingHours, walk.movingKmh}) record += ',' + CsvNumber(value);
  record += ',' + std::to_string(number.walk) + ',' + std::to_string(number.walks);
  return record + "\r\n";
}

std::string SeasonCsvRecord(const SeasonPeriod& period) {
  std::string record =
      period.name + ',' + std::to_string(period.walks) + ',' + std::to_string(period.fixes);
  for (double value : {period.hours, period.km, PeriodAverageKmh(period)}) {
    record += ',' + CsvNumber(value);
  }
  for (int band = 0; band < kSpeedBandCount; ++band)
    record += ',' + CsvNumber(period.bandHours[band]);
  for (int band = 0; band < kSpeedBandCount; ++band) {
    record += ',' + CsvNumber(PeriodSharePercent(period, band));
  }
  // The speed comes from the sums: 10 km in 2 h and 3 km in 1 h give 13 / 3 = 4.33 km/h, not 4,
  // the mean of 5 and 3.
  for (double value : {period.movingHours, period.movingKm / period.movingHours}) {
    record += ',' + CsvNumber(value);
  }
  return record + "\r\n";
}
