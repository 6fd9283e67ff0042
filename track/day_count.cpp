/*
 * Turns fractional day counts into calendar fields or Unix seconds, with integer date arithmetic
 * in both directions. Both conversions round to a whole second first and apply the same range
 * test, so they accept the same counts and leave the output untouched on failure. CivilTimeOfDays
 * then splits off the time of day and passes the day, shifted to the 1970 epoch, to CivilFromDays.
 */
#include "track/day_count.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr double kSecondsPerDay = 86400;
constexpr std::int64_t kDaysTo1970 = 25569;           // 1899-12-30 to 1970-01-01
constexpr std::int64_t kDaysFrom0000To1970 = 719468;  // 0000-03-01 to 1970-01-01
// Days from 1899-12-30 to 0001-01-01 and to 10000-01-01.
constexpr std::int64_t kFirstDay = -693593;
constexpr std::int64_t kEndDay = 2958466;

}  // namespace

std::int64_t DaysFromCivil(int year, int month, int day) {
  // Counted from 0000-03-01 in 400-year eras of 146097 days, the year starting in March so that
  // the leap day ends it.
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  // Division truncates toward zero, so negative years are shifted first: y = -1 gives era -1 and
  // yearOfEra 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  // Months count from March as 0, so April 1 gives 155 / 5 + 0 = 31, the length of March.
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - kDaysFrom0000To1970;
}

void CivilFromDays(std::int64_t days, int* year, int* month, int* day) {
  const std::int64_t z = days + kDaysFrom0000To1970;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  // Leap days are taken out before dividing: day 1460, a February 29, gives 1459 / 365 = 3, where
  // 1460 / 365 would start year 4 early.
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  *day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  *month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  *year = static_cast<int>(yearOfEra + era * 400 + (*month <= 2 ? 1 : 0));
}

bool CivilTimeOfDays(double days, CivilTime* time) {
  double seconds = std::round(days * kSecondsPerDay);
  // Negated so that not-a-number fails too; it must precede the cast, which is undefined for
  // values out of range.
  if (!(seconds >= kFirstDay * kSecondsPerDay && seconds < kEndDay * kSecondsPerDay)) return false;
  std::int64_t whole = static_cast<std::int64_t>(seconds);
  // For days = -0.25, whole is -21600, dayNumber -1 and secondOfDay 64800: 18:00 on 1899-12-29.
  std::int64_t dayNumber = (whole - (whole < 0 ? 86399 : 0)) / 86400;  // rounded down
  std::int64_t secondOfDay = whole - dayNumber * 86400;
  CivilFromDays(dayNumber - kDaysTo1970, &time->year, &time->month, &time->day);
  time->hour = static_cast<int>(secondOfDay / 3600);
  time->minute = static_cast<int>(secondOfDay / 60 % 60);
  time->second = static_cast<int>(secondOfDay % 60);
  return true;
}

bool UnixSecondsOfDays(double days, std::int64_t* seconds) {
  double rounded = std::round(days * kSecondsPerDay);
  if (!(rounded >= kFirstDay * kSecondsPerDay && rounded < kEndDay * kSecondsPerDay)) return false;
  *seconds = static_cast<std::int64_t>(rounded) - kDaysTo1970 * 86400;
  return true;
}
