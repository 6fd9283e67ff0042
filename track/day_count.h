// Day counts as track files write them: days since 1899-12-30 00:00, the time of day as the
// fraction.
#pragma once

#include <cstdint>

struct CivilTime {
  int year;
  int month;   // 1 to 12
  int day;     // 1 to 31
  int hour;    // 0 to 23
  int minute;  // 0 to 59
  int second;  // 0 to 59
};

// The calendar date and time of day of a day count, to the nearest second, in the Gregorian
// calendar. False for counts that are not finite or fall outside the years 1 to 9999.
bool CivilTimeOfDays(double days, CivilTime* time);

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
std::int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(std::int64_t days, int* year, int* month, int* day);

// The same moment as seconds since 1970-01-01 00:00 UTC, rounded as CivilTimeOfDays rounds; false
// where it is false.
bool UnixSecondsOfDays(double days, std::int64_t* seconds);
