/*
 * Checks the conversion of a day count, whole days from 1899-12-30 with the time of day as the
 * fraction, into calendar fields, and its refusal of counts outside the years 1 to 9999.
 */
#include "track/day_count.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(CivilTimeOfDays, GivesTheGregorianDateAndTimeToTheNearestSecond) {
  struct Case {
    double days;
    CivilTime time;
  };
  // The fraction is the time of day: 0.375 of 24 hours is 9:00. Negative counts run back from day
  // 0, so -0.5 is noon of the day before.
  const Case cases[] = {
      {0, {1899, 12, 30, 0, 0, 0}},
      {1, {1899, 12, 31, 0, 0, 0}},
      {60, {1900, 2, 28, 0, 0, 0}},  // 1900 is no leap year
      {61, {1900, 3, 1, 0, 0, 0}},
      {36585, {2000, 2, 29, 0, 0, 0}},
      {39744.1201851852, {2008, 10, 23, 2, 53, 4}},
      {40534.375, {2010, 12, 22, 9, 0, 0}},
      {0.99999999, {1899, 12, 31, 0, 0, 0}},  // rounds up past midnight
      {-0.5, {1899, 12, 29, 12, 0, 0}},
      {-693593, {1, 1, 1, 0, 0, 0}},
      {2958465.99998, {9999, 12, 31, 23, 59, 58}},
  };
  for (const Case& c : cases) {
    CivilTime time{};
    ASSERT_TRUE(CivilTimeOfDays(c.days, &time)) << c.days;
    EXPECT_EQ(time.year, c.time.year) << c.days;
    EXPECT_EQ(time.month, c.time.month) << c.days;
    EXPECT_EQ(time.day, c.time.day) << c.days;
    EXPECT_EQ(time.hour, c.time.hour) << c.days;
    EXPECT_EQ(time.minute, c.time.minute) << c.days;
    EXPECT_EQ(time.second, c.time.second) << c.days;
  }
}

TEST(CivilTimeOfDays, HasNoDateOutsideTheYears1To9999) {
  // 2958466 would be midnight of 10000-01-01, the first moment past the range.
  for (double days : {-693593.00001, 2958466.0, 1e300, -1e300, HUGE_VAL, std::nan("")}) {
    CivilTime time{};
    EXPECT_FALSE(CivilTimeOfDays(days, &time)) << days;
  }
}

}  // namespace
