// Walks summed by period: the day, ISO week, month or year in which each walk starts, on the
// local calendar.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "track/speed_bands.h"

enum class PeriodKind { kDay, kWeek, kMonth, kYear };

// A date of the Gregorian calendar.
struct CalendarDate {
  int year;   // 1 to 9999
  int month;  // 1 to 12
  int day;    // 1 to 31
};

// The period that holds the date: "2024-03-31" (day), "2025-W01" (ISO 8601 week, which holds
// 30 December 2024), "2024-03" (month), "2024" (year). Names sort as their periods follow each
// other.
std::string PeriodName(const CalendarDate& date, PeriodKind kind);

// One walk of a season: its figures exactly as its own statistics give them (TotalsOfWalk),
// summed in the order of their start (totals.startDays), then of their file names.
struct WalkFigures {
  std::string file;
  CalendarDate localDay;  // the local date of the first fix
  WalkTotals totals;
};

// The sums of the walks that start in one period.
struct SeasonPeriod {
  std::string name;
  int walks;
  std::int64_t fixes;
  double hours;
  double km;
  double bandHours[kSpeedBandCount];
  std::int64_t firstDay;  // days since 1970-01-01 of its first day (a week's Monday)
  double movingHours;     // the walks' moving hours, summed
  double movingKm;        // and the km of their moving spans
};

// The periods that hold a walk, in order, each with the sums of its walks, added in the order
// of their start (then of their names), whatever order they are given in.
std::vector<SeasonPeriod> SumWalksByPeriod(std::vector<WalkFigures> walks, PeriodKind kind);

// Every period from the first of periods (as SumWalksByPeriod gives them) to the last, in order:
// those with walks as they are, the others empty, as a calendar has them. Empty when that would
// be more than maxPeriods.
std::vector<SeasonPeriod> SeasonCalendar(const std::vector<SeasonPeriod>& periods, PeriodKind kind,
                                         std::size_t maxPeriods);

// The date of a day count since 1970-01-01.
CalendarDate CalendarDateOf(std::int64_t days);

// km / hours, and a band's hours / hours * 100, as a single walk's are made.
double PeriodAverageKmh(const SeasonPeriod& period);
double PeriodSharePercent(const SeasonPeriod& period, int band);
