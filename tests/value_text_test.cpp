#include "chart/value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

std::string Text(double x) {
  ValueText text = FormatValueText(x);
  return std::string(text.bytes, static_cast<std::size_t>(text.length));
}

TEST(FormatValueText, WritesFiveSignificantDigits) {
  struct Case {
    double x;
    const char* text;
  };
  const Case cases[] = {
      {0, "0."},
      {-0.0, "0."},
      {0.5, "0.5"},
      {1.25, "1.25"},
      {1.03125, "1.0313"},
      {0.123455, "0.12346"},
      {2.123456, "2.1235"},
      {9.99996, "10."},
      {0.999996, "1."},
      {12, "12."},
      {100, "100."},
      {10000, "10000"},
      {12345.6, "12346"},
      {99999.7, "100000"},
      {123456, "1.2346e+005"},
      {0.0999996, "1.e-001"},
      {0.04, "4.e-002"},
      {0.0123456, "1.2346e-002"},
      {-0.0000123456, "-1.2346e-005"},
      {-3.5, "-3.5"},
      {4.5, "4.5"},
      {33.333333333333336, "33.333"},
      {0.0123, "1.23e-002"},
      {1e300, "1.e+300"},
      {-1.7976931348623157e308, "-1.7977e+308"},
      {4.9e-324, "4.9407e-324"},
      {99999.5, "100000"},
      {99999.49, "99999"},
      {0.1, "0.1"},
      {0.3, "0.3"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.x), c.text) << c.x;
}

TEST(FormatValueText, NamesInfinitiesAndNotANumber) {
  EXPECT_EQ(Text(HUGE_VAL), "1.#INF");
  EXPECT_EQ(Text(-HUGE_VAL), "-1.#INF");
  EXPECT_EQ(Text(std::nan("")), "-1.#IND");
  EXPECT_EQ(Text(-std::nan("")), "-1.#IND");
}

TEST(FormatValueText, RoundsOnTheSeventeenDigitForm) {
  // 0.123455 is stored as 0.12345499999999999529...: its 17 digits round up to
  // 0.12345500000000000, which then rounds up again at the fifth digit.
  EXPECT_EQ(Text(0.123455), "0.12346");
  // 2.00005 is stored as 2.00004999999999988347...: the 18th digit (8) lifts the 17th only,
  // so the fifth digit is followed by a 4.
  EXPECT_EQ(Text(2.00005), "2.");
  EXPECT_EQ(Text(1.00005), "1.0001");  // 1.00005000000000010551...
  // 9.99999949999999997e-5: 17 digits 9.9999995000000000e-5, then a carry to 1.0000e-4.
  EXPECT_EQ(Text(0.000099999995), "1.e-004");
}

TEST(FormatValueText, NeverExceedsTwelveCharacters) {
  for (double x : {-1.7976931348623157e308, -4.9e-324, -99999.5, -0.099999, -1e-100}) {
    EXPECT_LE(FormatValueText(x).length, kMaxValueTextLength) << x;
  }
}

}  // namespace
