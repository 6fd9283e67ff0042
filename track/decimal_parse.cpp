// Reading numbers: the fast path for the usual shape, the general path for every other (see
// track/decimal_text.h for how the two sides of the fast path fit together).
#include "track/decimal_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPow10 = 22;
constexpr std::uint64_t kMaxExactMantissa = std::uint64_t{1} << 53;
constexpr int kMaxMantissaDigits = 19;
// The general parse looks at no more than this many characters of a number: more than a column
// holds (49), so in a column every character counts.
constexpr std::size_t kMaxNumberText = 255;

bool IsDigit(char c) {
  return static_cast<unsigned char>(c - '0') < 10;
}
bool IsSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsExponentLetter(char c) {
  return c == 'e' || c == 'E' || c == 'd' || c == 'D';
}

// The correctly rounded value of a number text already found valid, without its sign, d and
// D taken as e. A value out of the double's range is infinite when its exponent is positive
// and 0 otherwise: with no more than kMaxNumberText characters of mantissa the exponent alone
// decides which way it left the range.
double ConvertExactly(const char* begin, const char* end, bool exponentNegative) {
  char text[kMaxNumberText];
  std::size_t length = static_cast<std::size_t>(end - begin);
  for (std::size_t i = 0; i < length; ++i)
    text[i] = begin[i] == 'd' || begin[i] == 'D' ? 'e' : begin[i];
  double value = 0;
  if (std::from_chars(text, text + length, value).ec == std::errc::result_out_of_range) {
    value = exponentNegative ? 0.0 : HUGE_VAL;
  }
  return value;
}

// Eight characters as one little-endian word, the first in the lowest byte, less '0' in each
// byte: digits become their values 0 to 9. A byte below '0' borrows from the next, which only
// changes characters after a non-digit.
std::uint64_t LoadDigits(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word - 0x3030303030303030;
}

// How many of the loaded characters, from the first, are digits: bytes of 10 or more, which
// adding 0x76 or their own high bit marks, are not. A carry out of a byte only reaches bytes
// after a non-digit.
int LeadingDigits(std::uint64_t digits) {
  return std::countr_zero(((digits + 0x7676767676767676) | digits) & 0x8080808080808080) / 8;
}

// The value of the first count (1 to 8) loaded digits: the others give way to leading zeros,
// then pairs of digits, and pairs of pairs, are joined by multiplications within the word.
std::uint32_t DigitsValue(std::uint64_t digits, int count) {
  digits <<= 8 * (8 - count);
  digits = digits * 10 + (digits >> 8);
  digits = (((digits & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
            (((digits >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
           32;
  return static_cast<std::uint32_t>(digits);
}

// Takes the digits from p on into mantissa (mantissa * 10 + digit each, wrapping past 19
// digits), up to eight at a time while eight characters remain; returns where they end.
const char* TakeDigits(const char* p, const char* end, std::uint64_t* mantissa) {
  std::uint64_t m = *mantissa;
  while (end - p >= 8) {
    std::uint64_t word = LoadDigits(p);
    int count = LeadingDigits(word);
    if (count == 0) break;
    m = m * kPowersOfTen[count] + DigitsValue(word, count);
    p += count;
    if (count < 8) break;
  }
  while (p < end && IsDigit(*p)) m = m * 10 + static_cast<unsigned>(*p++ - '0');
  *mantissa = m;
  return p;
}

}  // namespace

double ParseDecimal(const char* text, std::size_t length) {
  const char* stop = nullptr;
  DecimalText written;
  return ParseDecimal(text, text + length, &stop, &written);
}

double ParseDecimalGenerally(const char* begin, const char* end, const char** stop) {
  if (static_cast<std::size_t>(end - begin) > kMaxNumberText) end = begin + kMaxNumberText;
  *stop = begin;
  const char* p = begin;
  while (p < end && IsSpace(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  // Every mantissa digit goes into one integer; more than 19 of them go the exact way.
  const char* numberBegin = p;
  std::uint64_t mantissa = 0;
  p = TakeDigits(p, end, &mantissa);
  std::ptrdiff_t digitCount = p - numberBegin;
  int fractionDigits = 0;
  if (p < end && *p == '.') {
    const char* fractionBegin = ++p;
    p = TakeDigits(p, end, &mantissa);
    fractionDigits = static_cast<int>(p - fractionBegin);
    digitCount += fractionDigits;
  }
  if (digitCount == 0) return 0.0;

  int exponent10 = -fractionDigits;
  bool exponentNegative = false;
  if (p < end && IsExponentLetter(*p)) {
    const char* q = p + 1;
    if (q < end && (*q == '+' || *q == '-')) exponentNegative = *q++ == '-';
    if (q < end && IsDigit(*q)) {
      int exponent = 0;
      for (; q < end && IsDigit(*q); ++q) {
        if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
      }
      exponent10 += exponentNegative ? -exponent : exponent;
      p = q;
    }
  }
  *stop = p;

  double value;
  if (digitCount <= kMaxMantissaDigits && mantissa <= kMaxExactMantissa &&
      exponent10 >= -kMaxExactPow10 && exponent10 <= kMaxExactPow10) {
    // Both operands are exact, so one IEEE operation rounds correctly.
    value = static_cast<double>(mantissa);
    value = exponent10 < 0 ? value / kPow10[-exponent10] : value * kPow10[exponent10];
  } else {
    value = mantissa == 0 && digitCount <= kMaxMantissaDigits
                ? 0.0
                : ConvertExactly(numberBegin, p, exponentNegative);
  }
  return negative ? -value : value;
}

namespace {

// The usual shape, "[-]digits[.digits]" with at most 7 digits before the point and 11 after it
// and no exponent, read eight characters at a time, from p (after the sign of the number at
// number) with at least 16 characters of room before end: true, with the value, where it is
// that shape. It reads no more than 25 characters from p. What it leaves in *text is what
// FormatFixed8(x, text) relies on (see track/decimal_text.h).
[[gnu::always_inline]] inline bool ReadUsualShape(const char* p, const char* number, bool negative,
                                                  const char* end, const char** stop,
                                                  DecimalText* text, double* value) {
  std::uint64_t word = LoadDigits(p);
  const int whole = LeadingDigits(word);
  if (whole == 0 || whole >= 8) return false;
  std::uint64_t mantissa;
  p += whole;
  int decimals = 0;
  if (*p != '.') {
    mantissa = DigitsValue(word, whole);
  } else {
    const std::uint64_t fraction = LoadDigits(++p);  // within the 16 characters
    decimals = LeadingDigits(fraction);
    if (whole + decimals <= 8) {
      // Eight digits or fewer: side by side without the point, converted at once.
      const std::uint64_t wholeBytes = word & ((std::uint64_t{1} << (8 * whole)) - 1);
      mantissa = DigitsValue(wholeBytes | fraction << (8 * whole), whole + decimals);
    } else {
      mantissa =
          DigitsValue(word, whole) * kPowersOfTen[decimals] + DigitsValue(fraction, decimals);
    }
    p += decimals;
    if (decimals == 8) {  // the rest of a longer fraction
      int more = 8;       // too long for here, unless there is room to see where it ends
      if (end - p >= 8) {
        word = LoadDigits(p);
        more = LeadingDigits(word);
        if (more > 0) mantissa = mantissa * kPowersOfTen[more] + DigitsValue(word, more);
        p += more;
      }
      decimals += more;
    }
  }
  // At most 7 + 11 digits: below 2^63 and 10^18, so exact unless above 2^53.
  // e, E, d and D, and no other character, give 'e' with the bits 0x21 set.
  const bool exponent = p < end && (*p | 0x21) == 'e';
  if (decimals >= 12 || exponent || mantissa > kMaxExactMantissa) return false;
  *stop = p;
  *text = {number, negative, whole, decimals, mantissa};
  const double magnitude = static_cast<double>(mantissa) / kPow10[decimals];
  *value = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace

double ParseDecimal(const char* begin, const char* end, const char** stop, DecimalText* text) {
  const char* p = begin;
  bool negative;
  if (end - p >= 17 && *p != ' ') {  // as almost always: no blank first, room after a sign
    negative = *p == '-';
  } else {
    while (p < end && *p == ' ') ++p;
    negative = p < end && *p == '-';
  }
  const char* number = p;
  p += negative;
  double value;
  if (end - p >= 16 && ReadUsualShape(p, number, negative, end, stop, text, &value)) return value;
  *text = {number, 0, 0, -1, 0};  // no plain text to write back from
  return ParseDecimalGenerally(begin, end, stop);
}

double ParseDecimalWithin(const char* begin, const char* end, std::size_t limit, const char** stop,
                          DecimalText* text) {
  // The usual shape reads no more than 26 characters: with room for it (and more than limit in
  // the text) it reads the same within limit as in the whole text.
  if (end - begin >= 17 && *begin != ' ' && limit >= 26) {
    const bool negative = *begin == '-';
    double value;
    if (ReadUsualShape(begin + negative, begin, negative, end, stop, text, &value)) return value;
  }
  return ParseDecimal(begin, static_cast<std::size_t>(end - begin) > limit ? begin + limit : end,
                      stop, text);
}
