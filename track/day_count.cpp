#include "track/day_count.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr double kSecondsPerDay = 86400;
constexpr std::int64_t kDaysFrom0000To1899 = 693899;  // 0000-03-01 to 1899-12-30
// Days from 1899-12-30 to 0001-01-01 and to 10000-01-01.
constexpr std::int64_t kFirstDay = -693593;
constexpr std::int64_t kEndDay = 2958466;

}  // namespace

bool CivilTimeOfDays(double days, CivilTime* time) {
  double seconds = std::round(days * kSecondsPerDay);
  if (!(seconds >= kFirstDay * kSecondsPerDay && seconds < kEndDay * kSecondsPerDay)) return false;
  std::int64_t whole = static_cast<std::int64_t>(seconds);
  std::int64_t dayNumber = (whole - (whole < 0 ? 86399 : 0)) / 86400;  // rounded down
  std::int64_t secondOfDay = whole - dayNumber * 86400;
  // Days since 0000-03-01, counted in 400-year eras of 146097 days, the year starting in March
  // so that the leap day ends it.
  std::int64_t z = dayNumber + kDaysFrom0000To1899;
  std::int64_t era = z / 146097;
  std::int64_t dayOfEra = z - era * 146097;
  std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  time->day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  time->month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  time->year = static_cast<int>(yearOfEra + era * 400 + (time->month <= 2 ? 1 : 0));
  time->hour = static_cast<int>(secondOfDay / 3600);
  time->minute = static_cast<int>(secondOfDay / 60 % 60);
  time->second = static_cast<int>(secondOfDay % 60);
  return true;
}

bool UnixSecondsOfDays(double days, std::int64_t* seconds) {
  constexpr std::int64_t kDaysTo1970 = 25569;  // 1899-12-30 to 1970-01-01
  double rounded = std::round(days * kSecondsPerDay);
  if (!(rounded >= kFirstDay * kSecondsPerDay && rounded < kEndDay * kSecondsPerDay)) return false;
  *seconds = static_cast<std::int64_t>(rounded) - kDaysTo1970 * 86400;
  return true;
}
