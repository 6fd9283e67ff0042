/*
 * Groups walks by the day, ISO week, month or year of their local date and sums their figures.
 * SumWalksByPeriod builds the periods that have walks, in calendar order, and SeasonCalendar can
 * then fill the gaps between them with empty ones. Both identify a period by its first day,
 * counted from 1970-01-01, so stepping from one first day to the next must land on the very days
 * the grouping used as keys.
 */
#include "track/season.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "track/day_count.h"

namespace {

// The ISO 8601 week of a date: the week from Monday to Sunday, numbered in the year that holds
// its Thursday.
void IsoWeek(const CalendarDate& date, int* year, int* week) {
  const std::int64_t days = DaysFromCivil(date.year, date.month, date.day);
  // The remainder is taken twice because % keeps the sign of a day before 1970: day -4 gives -1,
  // then 6, then 7, a Sunday.
  const std::int64_t weekday = ((days + 3) % 7 + 7) % 7 + 1;  // 1970-01-01 was a Thursday: 4
  const std::int64_t thursday = days + (4 - weekday);
  // The Thursday's year: that of the date, or the one before or after it.
  int thursdayYear = date.year;
  // 2027-01-01 is a Friday whose Thursday is 2026-12-31, so it falls in 2026-W53; 2024-12-30 has
  // its Thursday on 2025-01-02 and falls in 2025-W01.
  if (thursday < DaysFromCivil(thursdayYear, 1, 1)) --thursdayYear;
  if (thursday >= DaysFromCivil(thursdayYear + 1, 1, 1)) ++thursdayYear;
  *year = thursdayYear;
  *week = static_cast<int>((thursday - DaysFromCivil(thursdayYear, 1, 1)) / 7 + 1);
}

// Days since 1970-01-01 of the first day of the period that holds the date.
std::int64_t PeriodFirstDay(const CalendarDate& date, PeriodKind kind) {
  switch (kind) {
    case PeriodKind::kDay:
      break;
    case PeriodKind::kWeek: {
      const std::int64_t days = DaysFromCivil(date.year, date.month, date.day);
      return days - (((days + 3) % 7 + 7) % 7);  // back to its Monday
    }
    case PeriodKind::kMonth:
      return DaysFromCivil(date.year, date.month, 1);
    case PeriodKind::kYear:
      return DaysFromCivil(date.year, 1, 1);
  }
  return DaysFromCivil(date.year, date.month, date.day);
}

// The first day of the period after the one that starts on firstDay.
std::int64_t NextPeriodDay(std::int64_t firstDay, PeriodKind kind) {
  const CalendarDate date = CalendarDateOf(firstDay);
  switch (kind) {
    case PeriodKind::kDay:
      return firstDay + 1;
    case PeriodKind::kWeek:
      return firstDay + 7;
    case PeriodKind::kMonth:
      return date.month == 12 ? DaysFromCivil(date.year + 1, 1, 1)
                              : DaysFromCivil(date.year, date.month + 1, 1);
    case PeriodKind::kYear:
      return DaysFromCivil(date.year + 1, 1, 1);
  }
  return firstDay + 1;
}

}  // namespace

CalendarDate CalendarDateOf(std::int64_t days) {
  CalendarDate date{};
  CivilFromDays(days, &date.year, &date.month, &date.day);
  return date;
}

// Periods must be in ascending order and start on true first days of this kind. A first day that
// the steps pass over is never matched, and the loop then runs until maxPeriods and returns
// nothing.
std::vector<SeasonPeriod> SeasonCalendar(const std::vector<SeasonPeriod>& periods, PeriodKind kind,
                                         std::size_t maxPeriods) {
  std::vector<SeasonPeriod> calendar;
  if (periods.empty()) return calendar;
  std::size_t next = 0;  // the next period with walks
  for (std::int64_t day = periods.front().firstDay; next < periods.size();
       day = NextPeriodDay(day, kind)) {
    // Checked before adding, so exactly maxPeriods still fit; a longer calendar comes back empty,
    // not cut short.
    if (calendar.size() == maxPeriods) return {};
    if (periods[next].firstDay == day) {
      calendar.push_back(periods[next++]);
    } else {
      calendar.push_back(
          SeasonPeriod{PeriodName(CalendarDateOf(day), kind), 0, 0, 0, 0, {}, day, 0, 0});
    }
  }
  return calendar;
}

std::string PeriodName(const CalendarDate& date, PeriodKind kind) {
  char name[16];
  switch (kind) {
    case PeriodKind::kDay:
      std::snprintf(name, sizeof name, "%04d-%02d-%02d", date.year, date.month, date.day);
      break;
    case PeriodKind::kWeek: {
      int year = 0;
      int week = 0;
      IsoWeek(date, &year, &week);
      std::snprintf(name, sizeof name, "%04d-W%02d", year, week);
      break;
    }
    case PeriodKind::kMonth:
      std::snprintf(name, sizeof name, "%04d-%02d", date.year, date.month);
      break;
    case PeriodKind::kYear:
      std::snprintf(name, sizeof name, "%04d", date.year);
      break;
  }
  return name;
}

std::vector<SeasonPeriod> SumWalksByPeriod(std::vector<WalkFigures> walks, PeriodKind kind) {
  // Floating-point sums depend on the order of adding; the file name settles equal start times,
  // which std::sort may otherwise leave in any order.
  std::sort(walks.begin(), walks.end(), [](const WalkFigures& a, const WalkFigures& b) {
    return a.totals.startDays != b.totals.startDays ? a.totals.startDays < b.totals.startDays
                                                    : a.file < b.file;
  });
  // Keyed by their first day, so that they follow each other as the calendar does.
  std::map<std::int64_t, SeasonPeriod> periods;
  for (const WalkFigures& walk : walks) {
    const std::string name = PeriodName(walk.localDay, kind);
    auto [entry, added] = periods.try_emplace(PeriodFirstDay(walk.localDay, kind));
    SeasonPeriod& period = entry->second;
    // Only the first walk of a period sets its name and first day; later ones add to it.
    if (added)
      period = SeasonPeriod{name, 0, 0, 0, 0, {}, PeriodFirstDay(walk.localDay, kind), 0, 0};
    ++period.walks;
    period.fixes += walk.totals.fixes;
    period.hours += walk.totals.hours;
    period.km += walk.totals.km;
    for (int band = 0; band < kSpeedBandCount; ++band)
      period.bandHours[band] += walk.totals.bandHours[band];
    period.movingHours += walk.totals.movingHours;
    period.movingKm += walk.totals.movingKm;
  }
  std::vector<SeasonPeriod> sorted;
  sorted.reserve(periods.size());
  for (auto& entry : periods) sorted.push_back(std::move(entry.second));
  return sorted;
}

// Total km over total hours, so long walks weigh more: 10 km in 2 h and 2 km in 1 h give 4 km/h,
// not 3.5. Hours must not be zero, as they are in a period SeasonCalendar filled in.
double PeriodAverageKmh(const SeasonPeriod& period) {
  return period.km / period.hours;
}

// Half an hour in the band out of 2 hours gives 25; hours must not be zero here either.
double PeriodSharePercent(const SeasonPeriod& period, int band) {
  return period.bandHours[band] / period.hours * 100;
}
