#include "chart/value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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

std::string Field(double x, int width) {
  ValueText text = FormatFieldText(x, width);
  return std::string(text.bytes, static_cast<std::size_t>(text.length));
}

// A field shows its value's text cut to its width, unless the cut would show another number.
TEST(FormatFieldText, NeverShowsAnotherNumber) {
  struct Case {
    double x;
    int width;
    const char* shown;
  };
  const Case cases[] = {
      // Cut as they are: the decimals go, the number stays.
      {1.2346, 5, "1.234"},
      {12.346, 4, "12.3"},
      {33.333333333333336, 4, "33.3"},
      {100, 4, "100."},
      {12345.6, 5, "12346"},
      {1234.5, 4, "1234"},
      {-362.07, 4, "-362"},
      {0.5, 5, "0.5"},
      // Exponent forms: the longest %.Nf text that fits.
      {0.018056, 5, "0.018"},
      {0.0123, 4, "0.01"},
      {0.0123, 5, "0.012"},
      {-0.012, 5, "-0.01"},
      {0.0999996, 4, "0.10"},  // "1.e-001"; rounds up into a new digit
      {0.0004, 4, "0.00"},
      {-0.0004, 5, "-0.00"},
      {0.0095, 4, "0.01"},
      {123456, 5, "#####"},  // "1.2346e+005": no fixed text of six integer digits fits
      // More integer digits than the field holds.
      {99999.7, 5, "#####"},  // "100000"
      {12345.6, 4, "####"},
      {-1234.5, 5, "-1234"},  // the integer digits fit: only the decimals are cut
      {-1234.5, 4, "####"},
      {-12345.6, 5, "#####"},
      // The texts of infinities and not-a-number are cut as before.
      {std::nan(""), 4, "-1.#"},
      {std::nan(""), 5, "-1.#I"},
      {HUGE_VAL, 4, "1.#I"},
      {-HUGE_VAL, 5, "-1.#I"},
  };
  for (const Case& c : cases) EXPECT_EQ(Field(c.x, c.width), c.shown) << c.x << " in " << c.width;
}

// Exact halves round to the even digit, as printf does; anything above a half rounds up.
TEST(FormatFieldText, RoundsFixedTextsAsPrintfDoes) {
  struct Case {
    double x;
    int width;
    const char* shown;
  };
  const Case cases[] = {
      {0.0625, 5, "0.062"},         // exactly 0.0625: the half goes to the even 2
      {0.0375, 5, "0.037"},         // 0.03749999999999999861...
      {0.005, 4, "0.01"},           // 0.00500000000000000010...: just above the half
      {0.0005, 5, "0.001"},         // 0.00050000000000000001...
      {0.0078125, 4, "0.01"},       // exactly 2^-7
      {0.00048828125, 5, "0.000"},  // exactly 2^-11, below the half
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Field(c.x, c.width), c.shown) << c.x;
    char printed[32];
    std::snprintf(printed, sizeof printed, "%.*f", c.width - 2, c.x);
    EXPECT_EQ(Field(c.x, c.width), std::string(printed)) << c.x << " as printf writes it";
  }
}

}  // namespace
