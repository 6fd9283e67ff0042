/*
 * Holds the decimal reader and the eighth-decimal writer to the C library: strtod gives the
 * expected double, snprintf with %.8f the expected text. Small helpers wrap the pointer-and-length
 * calls so that tests can compare strings and doubles. ParseDecimal can also fill a DecimalText,
 * which then travels with the value into FormatFixed8 or FormatFixed8Scaled, so that the input's
 * digits may serve for the output. The general ways are tested beside the usual ones. Random
 * inputs come from generators with fixed seeds, so a failing case returns on the next run.
 */
#include "track/decimal_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

double Parse(const std::string& text) {
  return ParseDecimal(text.data(), text.size());
}

// The formatter returns the number of characters it wrote, and that count bounds the copy, so no
// terminating zero is needed in out. The call is finished before the string's constructor reads
// the buffer.
std::string Fixed8(double x) {
  char out[kFixed8MaxLength];
  return std::string(out, FormatFixed8(x, out));
}

std::string PrintfFixed8(double x) {
  // The longest text is that of the largest negative double: a sign, 309 digits, the point and 8
  // decimals make 319 characters, so 400 leaves room for the terminator.
  char out[400];
  std::snprintf(out, sizeof out, "%.8f", x);
  return out;
}

double FromBits(std::uint64_t bits) {
  double x;
  // Copying the bytes keeps the bit pattern as it is; a numeric conversion would change it, and
  // reading through a cast pointer would break the aliasing rules.
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

TEST(ParseDecimal, TakesTheLongestNumberPrefix) {
  struct Case {
    const char* text;
    double expected;
  };
  // An exponent letter counts only when digits follow it, after a sign or not: "1e+" is 1 and
  // "1d-x" is 1. 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes to the even
  // one, 9007199254740992.
  const Case cases[] = {
      {"39.984702", 39.984702},
      {"116.318417", 116.318417},
      {" \t+1.5", 1.5},
      {"\v\f\r7", 7},
      {"1e3", 1000},
      {"1E3", 1000},
      {"1d3", 1000},
      {"1D-2", 0.01},
      {"2.5e+1", 25},
      {"1e", 1},
      {"1e+", 1},
      {"1d-x", 1},
      {".5", 0.5},
      {"5.", 5},
      {"12abc", 12},
      {"1.2.3", 1.2},
      {"  -3.25e-1x", -0.325},
      {"1,5", 1},
      {"00012.50", 12.5},
      {"0.000001", 0.000001},
      {"39743.1106944444", 39743.1106944444},
      {"1e400", HUGE_VAL},
      {"-1e400", -HUGE_VAL},
      {"1e-400", 0},
      {"1e99999999999999", HUGE_VAL},
      {"123456789012345678901234", 123456789012345678901234.0},
      {"9007199254740993", 9007199254740992.0},
      {"0.1000000000000000055511151231257827", 0.1},
      // With the room of a line after it: an exponent letter in either case ends the usual
      // shape's reading, other letters end the number.
      {"1.5e2,0,0,0,0,0,0,0,0,0", 150},
      {"1.5E2,0,0,0,0,0,0,0,0,0", 150},
      {"1.5d2,0,0,0,0,0,0,0,0,0", 150},
      {"1.5D-2,0,0,0,0,0,0,0,0", 0.015},
      {"15e1,0,0,0,0,0,0,0,0,0", 150},
      {"1.5f2,0,0,0,0,0,0,0,0,0", 1.5},
      {"1.5$2,0,0,0,0,0,0,0,0,0", 1.5},
      {"1.5\xC5"
       "2,0,0,0,0,0,0,0,0",
       1.5},
  };
  // The comparison is exact, with no tolerance: the reader has to return the very double the
  // compiler makes of the literal.
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

// "0x1A" gives 0 because the number ends before the x, where strtod would read hexadecimal; the
// words for infinity and not-a-number are not read either.
TEST(ParseDecimal, TextWithoutANumberGivesZero) {
  for (const char* text : {"", " ", ".", "-", "+", "-.", "e5", "abc", "0x1A", "inf", "nan",
                           "Infinity", "\xB1", ",1"}) {
    double value = Parse(text);
    EXPECT_EQ(value, 0) << text;
    // Minus zero compares equal to 0, so the sign needs its own check: a lone "-" or "-." holds no
    // number and must not leave a negative zero.
    EXPECT_FALSE(std::signbit(value)) << text;
  }
}

TEST(ParseDecimal, KeepsTheSignOfZero) {
  EXPECT_TRUE(std::signbit(Parse("-0")));
  EXPECT_TRUE(std::signbit(Parse("-0.000e7")));
  EXPECT_FALSE(std::signbit(Parse("+0")));
}

TEST(ParseDecimal, StopsAtTheGivenLength) {
  EXPECT_EQ(ParseDecimal("12345", 3), 123);
  // With two characters the reader sees "1e", a letter without exponent digits, so the value is 1
  // and the 25 beyond the length has no effect.
  EXPECT_EQ(ParseDecimal("1e25", 2), 1);
}

TEST(ParseDecimal, RoundsLikeTheCLibraryOnRandomTexts) {
  std::mt19937_64 random(20261216);
  const char* exponentLetters = "eEdD";
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    if (random() % 2) text += random() % 2 ? '-' : '+';
    // Zero to 21 digits here and up to 24 after the point go past what a double can hold, so
    // correct rounding is put to the test. No digits on either side is possible too, and then both
    // readers must give plain zero.
    int integerDigits = static_cast<int>(random() % 22);
    for (int d = 0; d < integerDigits; ++d) text += static_cast<char>('0' + random() % 10);
    if (random() % 3) {
      text += '.';
      int fractionDigits = static_cast<int>(random() % 25);
      for (int d = 0; d < fractionDigits; ++d) text += static_cast<char>('0' + random() % 10);
    }
    if (random() % 3 == 0) {
      text += exponentLetters[random() % 4];
      if (random() % 2) text += random() % 2 ? '-' : '+';
      // Exponents reach 329 with either sign, which takes values over the largest double into
      // infinity and down through the subnormals to zero.
      text += std::to_string(random() % 330);
    }
    // strtod knows no d exponent, so its copy of the text gets an e instead, while the reader is
    // given the text unchanged.
    std::string forC = text;
    for (char& c : forC) {
      if (c == 'd' || c == 'D') c = 'e';
    }
    double expected = std::strtod(forC.c_str(), nullptr);
    double got = Parse(text);
    // Comparing bytes tells -0 from +0, which an ordinary comparison of doubles would let pass.
    ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text;
  }
}

TEST(FormatFixed8, WritesWhatPrintfWrites) {
  // 0.001953125 is exactly 2^-9, so the tie goes down to 0.00195312, while 0.005859375 goes up to
  // 0.00585938, the even neighbour each time. Literals such as 1.5e-8 have no exact double, so
  // there the stored binary value decides the last digit. Tiny negatives keep their sign before
  // the zeros.
  const double cases[] = {0.0,
                          -0.0,
                          1.0,
                          -1.0,
                          0.5,
                          39.984702,
                          116.318417,
                          30.48,
                          -777 * 0.3048,
                          39743.1106944444,
                          0.001953125,  // a tie at the eighth decimal: to even
                          0.005859375,
                          1e-9,
                          -1e-20,
                          4.9e-324,
                          99999999.999999995,
                          8589934591.999999,
                          8589934592.0,
                          8589934592.000000005,
                          123456789012.3456789,
                          1e22,
                          1e300,
                          -1.7976931348623157e308,
                          5e-9,
                          -5e-9,
                          1.5e-8,
                          2.5e-8};
  for (double x : cases) EXPECT_EQ(Fixed8(x), PrintfFixed8(x)) << x;
}

TEST(FormatFixed8, WritesInfinitiesAndNotANumber) {
  EXPECT_EQ(Fixed8(HUGE_VAL), "inf");
  EXPECT_EQ(Fixed8(-HUGE_VAL), "-inf");
  EXPECT_EQ(Fixed8(std::nan("")), "nan");
}

// Both ways of writing, the fast one the reader takes and the general one it falls back to,
// against the C library's printf.
TEST(FormatFixed8, BothWaysWritePrintfsTextForRandomDoubles) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 300000; ++i) {
    double x;
    switch (i % 3) {
      case 0:  // any finite bit pattern
        // A pattern whose exponent bits are all ones is an infinity or not-a-number, so it is
        // drawn again.
        do x = FromBits(random());
        while (!std::isfinite(x));
        break;
      case 1:  // around the magnitudes of coordinates and day counts, and tiny fractions
        // The shift leaves 53 bits, which a double holds exactly, and ldexp then divides by a
        // power of two from 2^0 to 2^89 without rounding.
        x = std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 90));
        break;
      default:  // values just around eighth-decimal ties
        // The sum is exact; the division may round, so the result lands on a tie or a hair to one
        // side. With 195312 drawn it is 0.001953125, a true tie.
        x = (static_cast<double>(random() % 2000000000) + 0.5) / 1e8;
        break;
    }
    const std::string expected = PrintfFixed8(x);
    // A failure prints the value in hexadecimal floating point, which names the double exactly.
    ASSERT_EQ(Fixed8(x), expected) << std::hexfloat << x;
    char general[kFixed8MaxLength];
    // The general way is called directly, since Fixed8 alone would not show which way wrote the
    // text.
    ASSERT_EQ(std::string(general, FormatFixed8Generally(x, general)), expected)
        << std::hexfloat << x;
  }
}

TEST(ExactDecimalDigits, AgreesWithTheExactExpansion) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 20000; ++i) {
    double x;
    // The sign is dropped and zero is drawn again, because the check below needs a first
    // significant digit and its exponent.
    do x = std::fabs(FromBits(random()));
    while (!std::isfinite(x) || x == 0);
    char digits[kMaxExactDigits];
    int point = 0;
    std::size_t count = ExactDecimalDigits(x, digits, &point);
    // glibc prints every digit exactly when asked for enough of them.
    char printed[1200];
    // A precision of count - 1 makes printf write count significant digits, one of them before the
    // point.
    std::snprintf(printed, sizeof printed, "%.*e", static_cast<int>(count - 1), x);
    std::string expected(1, printed[0]);
    const char* e = std::strchr(printed, 'e');
    // A single digit is printed without a point, as in "5e-01", so skipping two characters would
    // pass the e. The cast gives both ends of the range the same pointer type.
    if (count > 1) expected += std::string(static_cast<const char*>(printed + 2), e);
    ASSERT_EQ(std::string(digits, count), expected) << printed;
    // The point is counted from the front of the digits, and the printed exponent from behind the
    // first one: 12.5 has digits 125 and point 2, and prints as 1.25e+01.
    ASSERT_EQ(point - 1, std::atoi(e + 1)) << printed;
  }
}

}  // namespace

namespace {

// INT64_MIN has no positive counterpart in 64 bits, so a writer that simply negates its value
// would overflow there. Its text is also the longest, 20 characters with the sign, within the 24
// of the buffer.
TEST(FormatInteger, WritesSignedDecimals) {
  struct Case {
    std::int64_t value;
    const char* text;
  };
  const Case cases[] = {{0, "0"},
                        {7, "7"},
                        {-5, "-5"},
                        {1000000000, "1000000000"},
                        {INT64_MAX, "9223372036854775807"},
                        {INT64_MIN, "-9223372036854775808"}};
  for (const Case& c : cases) {
    char out[24];
    EXPECT_EQ(std::string(out, FormatInteger(c.value, out)), c.text);
  }
}

}  // namespace

namespace {

// A number as the reader meets it: inside a line, with the rest of the line after it.
struct InLine {
  double value;
  std::size_t length;  // characters the number took
  std::string traced;  // "%.8f" of the value, written from the number's digits where they do
};

// The rest must not begin with something that could continue the number, or the measured length
// would be wrong; the usual rest starts with a comma. Value and DecimalText come from the same
// parse and are handed on together while the line still exists.
InLine ParseInLine(const std::string& number, const std::string& rest = ",2008-10-23,02:53:04") {
  std::string line = number + rest;
  const char* stop = nullptr;
  DecimalText text;
  InLine parsed{};
  parsed.value = ParseDecimal(line.data(), line.data() + line.size(), &stop, &text);
  parsed.length = static_cast<std::size_t>(stop - line.data());
  char out[kFixed8MaxLength];
  parsed.traced.assign(out, FormatFixed8(parsed.value, text, out));
  return parsed;
}

std::string Digits(std::mt19937_64& random, int count) {
  std::string digits;
  for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + random() % 10);
  return digits;
}

// Plain numbers as files write them, and their near misses: up to 8 digits before the point,
// up to 13 after it, now and then a sign, leading zeros, or a last decimal just around a half.
std::string PlainNumber(std::mt19937_64& random) {
  std::string text = random() % 4 == 0 ? "-" : "";
  int whole = 1 + static_cast<int>(random() % 8);
  std::string digits = Digits(random, whole);
  // A leading zero stays in about one case in three, so texts like "007" occur without crowding
  // out the ordinary ones.
  if (random() % 3 != 0 && digits[0] == '0' && whole > 1) digits[0] = '1';
  text += digits;
  if (random() % 8 != 0) {
    text += '.';
    // Zero decimals leaves a bare point at the end, as in "12.".
    int decimals = static_cast<int>(random() % 14);
    std::string fraction = Digits(random, decimals);
    if (decimals > 8 && random() % 2 == 0) {
      // Around a half at the ninth decimal: 4999.., 5000.., 5000..1 and so on.
      const char* halves[] = {"5", "50", "49", "51", "500", "499", "501", "9", "99"};
      const char* half = halves[random() % 9];
      // The first eight decimals stay and the tail is replaced: 123456789012 with "499" becomes
      // 12345678499, just under a half. The condition on decimals above keeps position 8 inside
      // the string.
      fraction.replace(8, std::string::npos, half);
    }
    // Nines alone make a carry run through the whole fraction and into the digits before the
    // point: 9.999999999 is written as 10.00000000.
    if (random() % 16 == 0) fraction = std::string(static_cast<std::size_t>(decimals), '9');
    text += fraction;
  }
  return text;
}

TEST(ParseDecimal, ReadsNumbersInALineAsTheCLibraryDoes) {
  std::mt19937_64 random(917);
  for (int i = 0; i < 300000; ++i) {
    std::string number = PlainNumber(random);
    InLine parsed = ParseInLine(number);
    double expected = std::strtod(number.c_str(), nullptr);
    ASSERT_EQ(std::memcmp(&parsed.value, &expected, sizeof expected), 0) << number;
    ASSERT_EQ(parsed.length, number.size()) << number;
  }
  // Around 2^53, 19 and 20 significant digits, subnormals and huge exponents, exponent letters.
  for (const char* number :
       {"9007199254740992", "9007199254740993", "9007199.254740993", "900719.9254740993",
        "1234567.12345678901", "1234567890123456789", "12345678901234567890", "4.9e-324",
        "2.4e-324", "1e-400", "1.7976931348623157e308", "1.8e308", "123.456d7", "1234.5678e-3",
        "0.00000000000000000001", "0000001.5", "-0.0", "7."}) {
    std::string forC = number;
    for (char& c : forC) c = c == 'd' ? 'e' : c;
    InLine parsed = ParseInLine(number);
    double expected = std::strtod(forC.c_str(), nullptr);
    EXPECT_EQ(std::memcmp(&parsed.value, &expected, sizeof expected), 0) << number;
    // The point with nothing after it belongs to the number, so "7." takes two characters.
    EXPECT_EQ(parsed.length, std::strlen(number)) << number;
  }
}

TEST(ParseDecimal, FastAndGeneralWaysAgree) {
  std::mt19937_64 random(4242);
  const char* tails[] = {",", "", "e5,", "E-3", "d+2,x", ".5", "x", " ", "\r"};
  for (int i = 0; i < 300000; ++i) {
    std::string line = random() % 8 == 0 ? " " : "";
    line += PlainNumber(random);
    line += tails[random() % 9];
    // A run of sevens may lengthen the number or its exponent, a run of commas ends it, and the
    // varying length moves the line's end nearer to or farther from the number.
    line += std::string(random() % 24, random() % 2 ? '7' : ',');
    const char* fastStop = nullptr;
    const char* generalStop = nullptr;
    DecimalText text;
    double fast = ParseDecimal(line.data(), line.data() + line.size(), &fastStop, &text);
    double general = ParseDecimalGenerally(line.data(), line.data() + line.size(), &generalStop);
    ASSERT_EQ(std::memcmp(&fast, &general, sizeof fast), 0) << line;
    // Both parses read the same buffer, so their stop pointers can be compared directly.
    ASSERT_EQ(fastStop, generalStop) << line;
  }
}

// A column's number, read within its first limit characters of the line, is what the whole
// parse reads of those characters alone: value, stop and the digits kept for the trace, also
// where blanks, a long number or the limit stand across the fast way's reach.
TEST(ParseDecimal, WithinALimitReadsAsTheLimitedText) {
  std::mt19937_64 random(1049);
  const char* tails[] = {",", "", "e5,", ".5", "x", " ", "\r", "1234567890123456789012345"};
  for (int i = 0; i < 200000; ++i) {
    // Up to 59 blanks can fill even the widest limit of 49, leaving no number within it.
    std::string line = random() % 8 == 0 ? std::string(random() % 60, ' ') : "";
    line += PlainNumber(random);
    line += tails[random() % 8];
    line += std::string(random() % 40, random() % 2 ? '7' : ',');
    for (std::size_t limit : {std::size_t{49}, std::size_t{26}, std::size_t{20}, std::size_t{5}}) {
      const char* end = line.data() + line.size();
      // The cut is taken only where the line is longer than the limit, so the pointer never passes
      // the line's end.
      const char* limited = line.size() > limit ? line.data() + limit : end;
      const char* withinStop = nullptr;
      const char* limitedStop = nullptr;
      DecimalText withinText;
      DecimalText limitedText;
      // This call is told the true end and the limit, the next one only the shortened end. For
      // "39.984702," and a limit of 5, both must read 39.98 and stop behind the 8.
      const double within = ParseDecimalWithin(line.data(), end, limit, &withinStop, &withinText);
      const double alone = ParseDecimal(line.data(), limited, &limitedStop, &limitedText);
      ASSERT_EQ(std::memcmp(&within, &alone, sizeof within), 0) << line << " within " << limit;
      ASSERT_EQ(withinStop, limitedStop) << line << " within " << limit;
      ASSERT_EQ(withinText.decimals, limitedText.decimals) << line << " within " << limit;
      ASSERT_EQ(withinText.digits, limitedText.digits) << line << " within " << limit;
      ASSERT_EQ(withinText.begin, limitedText.begin) << line << " within " << limit;
    }
  }
}

TEST(FormatFixed8, FromTheFilesDigitsWritesWhatPrintfWrites) {
  std::mt19937_64 random(2026);
  for (int i = 0; i < 300000; ++i) {
    std::string number = PlainNumber(random);
    InLine parsed = ParseInLine(number);
    ASSERT_EQ(parsed.traced, PrintfFixed8(parsed.value)) << number;
  }
  // A decimal half is seldom a binary one: 0.000000015 is stored slightly off, and printf rounds
  // the stored double. Rounding the written digits alone could therefore differ from it in the
  // last place. "007.5" must also lose its leading zeros.
  for (const char* number : {"39744.1201851852", "39.984702", "116.318417", "9.999999995",
                             "9.9999999949", "9999999.999999999", "0.000000005", "0.000000015",
                             "-0.0", "0.00000000500000001", "4503599.62737049", "45035996.2737049",
                             "1234567.12345678951", "007.5", "-1234567.123456785"}) {
    InLine parsed = ParseInLine(number);
    EXPECT_EQ(parsed.traced, PrintfFixed8(parsed.value)) << number;
  }
}

// Altitudes: the number the file wrote, in feet, times 0.3048, written as printf writes the
// product; whole numbers of feet from the file's digits, anything else from the product.
TEST(FormatFixed8Scaled, WritesFeetInMetresAsPrintfDoes) {
  std::mt19937_64 random(3048);
  std::vector<std::string> numbers = {
      "0",     "-0",  "1",  "-1",  "007",  "9999999", "-9999999", "10000000", "12345678", "3280",
      "-3048", "100", "99", "12.", "12.5", "+15",     "1e3",      "-0.0",     "0.3048"};
  for (int i = 0; i < 300000; ++i) {
    // PlainNumber brings its own sign, so one is added only to the whole numbers, about one in
    // four of them.
    std::string number = i % 3 == 0 || random() % 4 != 0 ? "" : "-";
    number += i % 3 == 0 ? PlainNumber(random) : Digits(random, 1 + static_cast<int>(random() % 7));
    numbers.push_back(number);
  }
  for (const std::string& number : numbers) {
    std::string line = number + ",39744.1201851852,2008-10-23,02:53:04";
    const char* stop = nullptr;
    DecimalText text;
    // The text still describes the feet, while metres is already the product. For 3280 feet the
    // digits give 3280 x 3048 = 9997440, which is 999.744 with the point moved four places, and
    // the double product must print the same.
    double metres = ParseDecimal(line.data(), line.data() + line.size(), &stop, &text) * 0.3048;
    char out[kFixed8MaxLength];
    ASSERT_EQ(std::string(out, FormatFixed8Scaled(metres, text, 3048, out)), PrintfFixed8(metres))
        << number;
  }
}

}  // namespace
