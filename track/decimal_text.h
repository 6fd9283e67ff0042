// Numbers of the track file, read into doubles (decimal_parse.cpp) and written back as the
// trace's "%.8f" texts (decimal_format.cpp).
//
// Fast paths. Almost every number of a track has the shape "[-]digits[.digits]" with at most 7
// digits before the point and 11 after it, and at least 16 characters of the line from its
// start. ParseDecimal reads that shape eight characters at a time into one integer of all its
// digits, exact below 2^53, and divides it by an exact power of ten: one correctly rounded
// division, so the double equals strtod's. DecimalText keeps what the text wrote (where it
// starts, its digit counts, the integer). The trace's FormatFixed8(x, text) then writes the
// text's own digits instead of converting x:
//   - invariant, set up by the parse: x is d = digits / 10^decimals correctly rounded, so
//     |x - d| <= 2^-53 |d|, with |d| < 10^7, and 16 characters from text.begin may be read;
//   - used by the writer: x then lies within 1.2e-9 of d, less than half of 10^-8, so x rounds
//     to 8 decimals as d does. With 8 decimals or fewer d is its own result, padded with
//     zeros; with more, it is cut to 8 and rounded by the digits cut off, unless those lie
//     within 2 units of their last digit from a half, where x could round the other way.
// FormatFixed8Scaled(x, text, s) writes a whole number d of at most 7 digits times s / 10^4
// (the altitude: feet times 0.3048): d x s is exact in integers, with at most 4 decimals, and x,
// the double product, lies within 10^-9 of it, closer than any half of 10^-8, so those digits
// padded with zeros are the result.
// FormatFixed8(x) without a text takes a value below 2^33 apart into whole and fraction, both
// exact, and scales the fraction by 10^8 with an error below 2^-27, which settles the rounding
// unless the scaled fraction lies that near to a half.
//
// General paths. Every other shape (exponents, more digits, leading white space other than
// blanks, short room at the end of a line), values beyond the fast ranges, near-ties,
// infinities and not-a-number take the C++ library's exact conversions: std::from_chars to read
// and std::to_chars to write, which agree with strtod and printf.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// 10^0 to 10^19, all that fit in 64 bits.
inline constexpr auto kPowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{1};
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

// Converts the longest prefix of text[0, length) of the form
//   [white space] [+|-] digits [. digits] [(e|E|d|D) [+|-] digits]
// (at least one digit in the mantissa) to the nearest double. No hexadecimal form, no
// words for infinity or not-a-number. A text without a number gives 0.
double ParseDecimal(const char* text, std::size_t length);

// A number as its text wrote it, when that was the plain form "[-]digits[.digits]" with at
// most 7 digits before the point and 11 after it: decimals is -1 otherwise.
struct DecimalText {
  const char* begin;     // its sign or first digit
  int sign;              // 1 when it begins with a minus sign, 0 otherwise (found by the parse,
                         // so that the writer need not look again)
  int wholeDigits;       // digits before the point
  int decimals;          // digits after it
  std::uint64_t digits;  // all its digits as one number: the value is digits / 10^decimals
};

// The same over [begin, end); *stop is where the number ends (begin when there is none), and
// *text what the text wrote.
double ParseDecimal(const char* begin, const char* end, const char** stop, DecimalText* text);
// The same over at most the first limit characters of [begin, end), for a column of a line.
double ParseDecimalWithin(const char* begin, const char* end, std::size_t limit, const char** stop,
                          DecimalText* text);

// The general ways the functions above take where their fast paths do not settle the result:
// every form of the grammar, and the C++ library's exact formatting. For checking them.
double ParseDecimalGenerally(const char* begin, const char* end, const char** stop);
std::size_t FormatFixed8Generally(double x, char* out);

// Writes value in decimal, with a minus sign when negative, into out (at least 20 bytes);
// returns the number of bytes written.
std::size_t FormatInteger(std::int64_t value, char* out);

// Most digits of an exact decimal expansion of a double (2^53 * 5^1074 has 767).
inline constexpr std::size_t kMaxExactDigits = 800;

// Writes the exact decimal digits of |x| (finite, not zero) without leading or trailing zeros
// and sets *pointPosition to the number of digits before the decimal point (zero or negative
// when |x| < 1: the value is 0.digits x 10^pointPosition). Returns the digit count.
std::size_t ExactDecimalDigits(double x, char* digits, int* pointPosition);

// Longest text FormatFixed8 writes, without a terminator.
inline constexpr std::size_t kFixed8MaxLength = 330;

// Writes x exactly as printf's "%.8f" rounds it (to nearest, ties to even) into out, which
// holds at least kFixed8MaxLength bytes; returns the number of bytes written.
std::size_t FormatFixed8(double x, char* out);

// The same for x as ParseDecimal read it from text: from the text's digits where they settle
// the rounding of x, from x itself otherwise.
std::size_t FormatFixed8(double x, const DecimalText& text, char* out);

// The same for x as ParseDecimal read it from text, times scaleTenThousandths / 10^4 (a whole
// number below 10^4: 0.3048 as 3048), rounded: the scaled digits of a whole number written in
// the text, from x itself otherwise.
std::size_t FormatFixed8Scaled(double x, const DecimalText& text, std::uint32_t scaleTenThousandths,
                               char* out);
