// Decimal text <-> double conversions used by the track reader and its trace.
#pragma once

#include <cstddef>
#include <cstdint>

// Converts the longest prefix of text[0, length) of the form
//   [white space] [+|-] digits [. digits] [(e|E|d|D) [+|-] digits]
// (at least one digit in the mantissa) to the nearest double. No hexadecimal form, no
// words for infinity or not-a-number. A text without a number gives 0.
double ParseDecimal(const char* text, std::size_t length);

// Writes value in decimal, with a minus sign when negative, into out (at least 20 bytes);
// returns the number of bytes written.
std::size_t FormatInteger(std::int64_t value, char* out);

// Most digits of an exact decimal expansion of a double (2^53 * 5^1074 has 767).
inline constexpr std::size_t kMaxExactDigits = 800;

// Writes the exact decimal digits of |x| (finite) without leading zeros ("0" for zero) and
// sets *pointPosition to the number of digits before the decimal point (zero or negative
// when |x| < 1: the value is 0.digits x 10^pointPosition). Returns the digit count.
std::size_t ExactDecimalDigits(double x, char* digits, int* pointPosition);

// Longest text FormatFixed8 writes, without a terminator.
inline constexpr std::size_t kFixed8MaxLength = 330;

// Writes x exactly as printf's "%.8f" rounds it (to nearest, ties to even) into out, which
// holds at least kFixed8MaxLength bytes; returns the number of bytes written.
std::size_t FormatFixed8(double x, char* out);
