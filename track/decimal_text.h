// Decimal text <-> double conversions used by the track reader and its trace.
#pragma once

#include <cstddef>
#include <cstdint>

// Converts the longest prefix of text[0, length) of the form
//   [white space] [+|-] digits [. digits] [(e|E|d|D) [+|-] digits]
// (at least one digit in the mantissa) to the nearest double. No hexadecimal form, no
// words for infinity or not-a-number. A text without a number gives 0.
double ParseDecimal(const char* text, std::size_t length);

// A number as its text wrote it, when that was the plain form "[-]digits[.digits]" with at
// most 7 digits before the point and 11 after it: decimals is -1 otherwise.
struct DecimalText {
  const char* begin;     // its sign or first digit
  int wholeDigits;       // digits before the point
  int decimals;          // digits after it
  std::uint64_t digits;  // all its digits as one number: the value is digits / 10^decimals
};

// The same over [begin, end); *stop is where the number ends (begin when there is none), and
// *text what the text wrote.
double ParseDecimal(const char* begin, const char* end, const char** stop, DecimalText* text);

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
