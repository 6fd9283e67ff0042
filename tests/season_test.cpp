// Walks summed by period: period names, ISO weeks at the turn of the year, sums in the order the
// walks start, and the season's CSV records.
#include "track/season.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tools/stats_csv.h"
#include "track/day_count.h"

namespace {

TEST(PeriodName, NamesDaysWeeksMonthsAndYears) {
  struct Case {
    CalendarDate date;
    const char* day;
    const char* week;
    const char* month;
    const char* year;
  };
  const Case cases[] = {
      {{2024, 3, 31}, "2024-03-31", "2024-W13", "2024-03", "2024"},
      {{2024, 12, 30}, "2024-12-30", "2025-W01", "2024-12", "2024"},  // Monday of 2025's first
      {{2024, 12, 29}, "2024-12-29", "2024-W52", "2024-12", "2024"},
      {{2021, 1, 3}, "2021-01-03", "2020-W53", "2021-01", "2021"},  // Sunday of 2020's last
      {{2021, 1, 4}, "2021-01-04", "2021-W01", "2021-01", "2021"},
      {{2026, 1, 1}, "2026-01-01", "2026-W01", "2026-01", "2026"},  // a Thursday
      {{2027, 1, 1}, "2027-01-01", "2026-W53", "2027-01", "2027"},  // a Friday
      {{2008, 12, 29}, "2008-12-29", "2009-W01", "2008-12", "2008"},
      {{2010, 1, 3}, "2010-01-03", "2009-W53", "2010-01", "2010"},
      {{2000, 2, 29}, "2000-02-29", "2000-W09", "2000-02", "2000"},
      {{1, 1, 1}, "0001-01-01", "0001-W01", "0001-01", "0001"},  // a Monday
      {{9999, 12, 31}, "9999-12-31", "9999-W52", "9999-12", "9999"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PeriodName(c.date, PeriodKind::kDay), c.day);
    EXPECT_EQ(PeriodName(c.date, PeriodKind::kWeek), c.week) << c.day;
    EXPECT_EQ(PeriodName(c.date, PeriodKind::kMonth), c.month) << c.day;
    EXPECT_EQ(PeriodName(c.date, PeriodKind::kYear), c.year) << c.day;
  }
}

// Every date of 1999 to 2031: a week's name changes exactly on Mondays, by one, and its number
// restarts at 1 only in the first days of January or the last of December.
TEST(PeriodName, WeeksFollowEachOtherFromMondayToSunday) {
  std::string previous = PeriodName({1998, 12, 31}, PeriodKind::kWeek);
  int weekday = 4;                                   // 1998-12-31 was a Thursday
  for (double days = 36161; days < 48214; ++days) {  // 1999-01-01 to 2031-12-31
    CivilTime time{};
    ASSERT_TRUE(CivilTimeOfDays(days, &time));
    weekday = weekday % 7 + 1;
    const std::string week = PeriodName({time.year, time.month, time.day}, PeriodKind::kWeek);
    if (weekday != 1) {
      ASSERT_EQ(week, previous) << time.year << "-" << time.month << "-" << time.day;
      continue;
    }
    ASSERT_GT(week, previous) << "names sort as their weeks follow each other";
    const int number = std::stoi(week.substr(6));
    const int before = std::stoi(previous.substr(6));
    if (number == 1) {
      ASSERT_TRUE(before == 52 || before == 53) << week << " after " << previous;
      ASSERT_TRUE((time.month == 12 && time.day >= 29) || (time.month == 1 && time.day <= 4))
          << week;
    } else {
      ASSERT_EQ(number, before + 1) << week << " after " << previous;
    }
    previous = week;
  }
}

WalkFigures Walk(double startDays, const char* file, CalendarDate day, int fixes, double km,
                 std::vector<double> bandHours) {
  WalkFigures walk{file, day, {}};
  walk.totals.startDays = startDays;
  walk.totals.fixes = fixes;
  walk.totals.km = km;
  for (int band = 0; band < kSpeedBandCount; ++band) {
    walk.totals.bandHours[band] = bandHours[static_cast<std::size_t>(band)];
    walk.totals.hours += walk.totals.bandHours[band];
  }
  return walk;
}

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Walks across the ends of a month and of a year: each period sums its own walks' figures,
// worked out by hand; periods without walks have no row.
TEST(SumWalksByPeriod, SumsEachPeriodsWalks) {
  const std::vector<WalkFigures> walks = {
      Walk(45412.8, "a.plt", {2024, 4, 30}, 10, 9, {0, 0.5, 1, 0, 0, 0.5, 0}),
      Walk(45413.3, "b.plt", {2024, 5, 1}, 5, 2, {0, 0, 0, 0.25, 0.25, 0, 0.5}),
      Walk(45657.9, "c.plt", {2024, 12, 31}, 7, 6, {1, 0, 0, 0, 0, 0, 0}),
      Walk(45658.1, "d.plt", {2025, 1, 1}, 3, 1.5, {0, 0, 0, 0.5, 0, 0, 0}),
      Walk(45413.6, "e.plt", {2024, 5, 1}, 4, 4.5, {0, 0, 1, 0, 0, 0, 0}),
  };
  struct Expected {
    const char* name;
    int walks;
    long fixes;
    double hours;
    double km;
    std::vector<double> bandHours;
  };
  struct Case {
    PeriodKind kind;
    std::vector<Expected> periods;
  };
  const Case cases[] = {
      {PeriodKind::kMonth,
       {{"2024-04", 1, 10, 2, 9, {0, 0.5, 1, 0, 0, 0.5, 0}},
        {"2024-05", 2, 9, 2, 6.5, {0, 0, 1, 0.25, 0.25, 0, 0.5}},
        {"2024-12", 1, 7, 1, 6, {1, 0, 0, 0, 0, 0, 0}},
        {"2025-01", 1, 3, 0.5, 1.5, {0, 0, 0, 0.5, 0, 0, 0}}}},
      {PeriodKind::kYear,
       {{"2024", 4, 26, 5, 21.5, {1, 0.5, 2, 0.25, 0.25, 0.5, 0.5}},
        {"2025", 1, 3, 0.5, 1.5, {0, 0, 0, 0.5, 0, 0, 0}}}},
      {PeriodKind::kWeek,  // 30 April and 1 May 2024 share a week; so do 31 Dec 2024 and 1 Jan
       {{"2024-W18", 3, 19, 4, 15.5, {0, 0.5, 2, 0.25, 0.25, 0.5, 0.5}},
        {"2025-W01", 2, 10, 1.5, 7.5, {1, 0, 0, 0.5, 0, 0, 0}}}},
      {PeriodKind::kDay,
       {{"2024-04-30", 1, 10, 2, 9, {0, 0.5, 1, 0, 0, 0.5, 0}},
        {"2024-05-01", 2, 9, 2, 6.5, {0, 0, 1, 0.25, 0.25, 0, 0.5}},
        {"2024-12-31", 1, 7, 1, 6, {1, 0, 0, 0, 0, 0, 0}},
        {"2025-01-01", 1, 3, 0.5, 1.5, {0, 0, 0, 0.5, 0, 0, 0}}}},
  };
  for (const Case& c : cases) {
    const std::vector<SeasonPeriod> periods = SumWalksByPeriod(walks, c.kind);
    ASSERT_EQ(periods.size(), c.periods.size());
    for (std::size_t i = 0; i < periods.size(); ++i) {
      const SeasonPeriod& got = periods[i];
      const Expected& want = c.periods[i];
      EXPECT_EQ(got.name, want.name);
      EXPECT_EQ(got.walks, want.walks) << want.name;
      EXPECT_EQ(got.fixes, want.fixes) << want.name;
      EXPECT_EQ(got.hours, want.hours) << want.name;
      EXPECT_EQ(got.km, want.km) << want.name;
      for (int band = 0; band < kSpeedBandCount; ++band) {
        EXPECT_EQ(got.bandHours[band], want.bandHours[static_cast<std::size_t>(band)])
            << want.name << " band " << band;
      }
      EXPECT_EQ(PeriodAverageKmh(got), want.km / want.hours) << want.name;
    }
  }
}

// Sums whose value depends on the order of the additions (0.1 + 0.2 + 0.3 is not 0.3 + 0.2 +
// 0.1 in doubles) come out the same, bit for bit, in whatever order the walks are given: they
// are added in the order the walks start, walks that start together in the order of their names.
TEST(SumWalksByPeriod, AddsInTheOrderTheWalksStart) {
  std::vector<WalkFigures> walks = {
      Walk(45400.1, "x.plt", {2024, 4, 17}, 1, 0.1, {0.1, 0, 0, 0, 0, 0, 0}),
      Walk(45400.2, "y.plt", {2024, 4, 17}, 1, 0.2, {0.2, 0, 0, 0, 0, 0, 0}),
      Walk(45400.3, "b.plt", {2024, 4, 17}, 1, 0.3, {0.3, 0, 0, 0, 0, 0, 0}),
      Walk(45400.3, "a.plt", {2024, 4, 17}, 1, 1e-17, {1e-17, 0, 0, 0, 0, 0, 0}),
  };
  const double inStartOrder = ((0.1 + 0.2) + 1e-17) + 0.3;
  ASSERT_NE(inStartOrder, ((0.3 + 0.2) + 0.1) + 1e-17) << "a fixture whose order matters";
  std::sort(walks.begin(), walks.end(),
            [](const WalkFigures& a, const WalkFigures& b) { return a.file < b.file; });
  do {
    const std::vector<SeasonPeriod> periods = SumWalksByPeriod(walks, PeriodKind::kMonth);
    ASSERT_EQ(periods.size(), 1u);
    EXPECT_TRUE(SameBits(periods[0].km, inStartOrder));
    EXPECT_TRUE(SameBits(periods[0].hours, inStartOrder));
    EXPECT_TRUE(SameBits(periods[0].bandHours[0], inStartOrder));
  } while (std::next_permutation(
      walks.begin(), walks.end(),
      [](const WalkFigures& a, const WalkFigures& b) { return a.file < b.file; }));
}

// The season as a calendar: a slot for every period from the first walk's to the last's, the
// empty ones empty, across the ends of months and years.
TEST(SeasonCalendar, HasASlotForEveryPeriodBetweenTheWalks) {
  struct Case {
    PeriodKind kind;
    std::vector<CalendarDate> days;  // of the walks
    std::vector<std::string> slots;  // names, "-" before those without walks
  };
  const Case cases[] = {
      {PeriodKind::kWeek,
       {{2025, 1, 1}, {2025, 1, 8}, {2025, 1, 29}},
       {"2025-W01", "2025-W02", "-2025-W03", "-2025-W04", "2025-W05"}},
      {PeriodKind::kWeek, {{2020, 12, 31}, {2021, 1, 4}}, {"2020-W53", "2021-W01"}},
      {PeriodKind::kDay,
       {{2024, 2, 27}, {2024, 3, 1}},
       {"2024-02-27", "-2024-02-28", "-2024-02-29", "2024-03-01"}},
      {PeriodKind::kMonth,
       {{2024, 11, 5}, {2025, 2, 1}},
       {"2024-11", "-2024-12", "-2025-01", "2025-02"}},
      {PeriodKind::kYear, {{1999, 6, 1}, {2001, 6, 1}}, {"1999", "-2000", "2001"}},
      {PeriodKind::kMonth, {{2024, 5, 1}}, {"2024-05"}},
  };
  for (const Case& c : cases) {
    std::vector<WalkFigures> walks;
    for (std::size_t i = 0; i < c.days.size(); ++i) {
      walks.push_back(
          Walk(45000 + static_cast<double>(i), "w.plt", c.days[i], 1, 1, {0, 0, 1, 0, 0, 0, 0}));
    }
    const std::vector<SeasonPeriod> calendar =
        SeasonCalendar(SumWalksByPeriod(walks, c.kind), c.kind, 1000);
    std::vector<std::string> slots;
    for (const SeasonPeriod& period : calendar) {
      slots.push_back((period.walks == 0 ? "-" : "") + period.name);
      if (period.walks == 0) EXPECT_EQ(period.hours, 0) << period.name;
    }
    EXPECT_EQ(slots, c.slots) << c.slots.front();
  }
}

// More periods than allowed give no calendar: a picture of them could not tell them apart.
TEST(SeasonCalendar, RefusesMorePeriodsThanAllowed) {
  const std::vector<WalkFigures> walks = {
      Walk(45000, "a.plt", {2024, 1, 1}, 1, 1, {0, 0, 1, 0, 0, 0, 0}),
      Walk(45009, "b.plt", {2024, 1, 10}, 1, 1, {0, 0, 1, 0, 0, 0, 0})};
  const std::vector<SeasonPeriod> periods = SumWalksByPeriod(walks, PeriodKind::kDay);
  EXPECT_EQ(SeasonCalendar(periods, PeriodKind::kDay, 10).size(), 10u);
  EXPECT_TRUE(SeasonCalendar(periods, PeriodKind::kDay, 9).empty());
}

TEST(CalendarDateOf, CountsDaysFrom1970) {
  struct Case {
    std::int64_t days;
    CalendarDate date;
  };
  const Case cases[] = {{0, {1970, 1, 1}},       {-1, {1969, 12, 31}}, {19782, {2024, 2, 29}},
                        {20088, {2024, 12, 31}}, {-719162, {1, 1, 1}}, {2932896, {9999, 12, 31}}};
  for (const Case& c : cases) {
    const CalendarDate date = CalendarDateOf(c.days);
    EXPECT_EQ(date.year, c.date.year) << c.days;
    EXPECT_EQ(date.month, c.date.month) << c.days;
    EXPECT_EQ(date.day, c.date.day) << c.days;
  }
}

TEST(SeasonCsvRecord, WritesThePeriodThenTheColumnsOfTheStatistics) {
  SeasonPeriod period{"2025-W01", 2, 10, 1.5, 7.5, {1, 0, 0, 0.5, 0, 0, 0}, 20086, 1.5, 7.5};
  EXPECT_EQ(SeasonCsvRecord(period),
            "2025-W01,2,10,1.5,7.5,5,1,0,0,0.5,0,0,0,66.66666666666666,0,0,33.33333333333333,0,"
            "0,0,1.5,5\r\n");
  // A period of walks without a second between their fixes has no average and no shares.
  SeasonPeriod still{"2024", 1, 1, 0, 0, {}, 19723, 0, 0};
  EXPECT_EQ(SeasonCsvRecord(still),
            "2024,1,1,0,0,nan,0,0,0,0,0,0,0,nan,nan,nan,nan,nan,nan,nan,0,nan\r\n");
  EXPECT_EQ(std::count(kSeasonCsvHeader, kSeasonCsvHeader + sizeof kSeasonCsvHeader, ','), 21);
}

}  // namespace
