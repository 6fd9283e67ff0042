// Numbers of the track file, read into doubles and written back as the trace's "%.8f" texts.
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
#include "track/decimal_text.h"

#include <array>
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

constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243"
    "4445464748495051525354555657585960616263646566676869707172737475767778798081828384858687"
    "888990919293949596979899";

// 10^0 to 10^19, all that fit in 64 bits.
constexpr auto kPowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{1};
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

// Writes value in decimal, two digits at a time from the digit pairs, from its last digit.
char* WriteUnsigned(char* out, std::uint64_t value) {
  // bit_width * 1233 / 4096 is the decimal width, or one less.
  int count = (std::bit_width(value) * 1233) >> 12;
  count += count < 20 && value >= kPowersOfTen[count];
  if (count == 0) count = 1;
  char* end = out + count;
  char* at = end;
  while (value >= 100) {
    at -= 2;
    std::memcpy(at, kDigitPairs + 2 * (value % 100), 2);
    value /= 100;
  }
  if (value >= 10) {
    std::memcpy(at - 2, kDigitPairs + 2 * value, 2);
  } else {
    at[-1] = static_cast<char>('0' + value);
  }
  return end;
}

// The eight digits of value (< 10^8) as characters of one word, the first in the lowest byte:
// the value is split in halves of four digits, each of those in two pairs, each pair in two
// digits, all lanes at once.
std::uint64_t EightDigitCharacters(std::uint32_t value) {
  std::uint64_t halves = (value / 10000) | (std::uint64_t{value % 10000} << 32);
  std::uint64_t hundreds = ((halves * 5243) >> 19) & 0x0000007F0000007F;  // each lane / 100
  std::uint64_t pairs = hundreds | ((halves - hundreds * 100) << 16);
  std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000F;  // each lane / 10
  return (tens | ((pairs - tens * 10) << 8)) | 0x3030303030303030;
}

// Writes value (< 10^8) without leading zeros, as a whole word: up to seven bytes after the
// digits are overwritten.
char* WriteSmallUnsigned(char* out, std::uint32_t value) {
  std::uint64_t digits = EightDigitCharacters(value);
  int zeros = std::countr_zero(digits ^ 0x3030303030303030) / 8;
  if (zeros > 7) zeros = 7;
  digits >>= 8 * zeros;
  std::memcpy(out, &digits, sizeof digits);
  return out + 8 - zeros;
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

double ParseDecimal(const char* begin, const char* end, const char** stop, DecimalText* text) {
  // The usual shape, "[-]digits[.digits]" with at most 7 digits before the point and 11 after
  // it and no exponent, is read eight characters at a time while their room is left. What it
  // returns with *text is what FormatFixed8(x, text) relies on (see the top of the file).
  const char* p = begin;
  while (p < end && *p == ' ') ++p;
  const char* number = p;
  bool negative = p < end && *p == '-';
  p += negative;
  if (end - p >= 16) {
    std::uint64_t word = LoadDigits(p);
    int whole = LeadingDigits(word);
    if (whole > 0 && whole < 8) {
      std::uint64_t mantissa = DigitsValue(word, whole);
      p += whole;
      int decimals = 0;
      if (*p == '.') {
        word = LoadDigits(++p);  // within the 16 characters
        decimals = LeadingDigits(word);
        if (decimals > 0)
          mantissa = mantissa * kPowersOfTen[decimals] + DigitsValue(word, decimals);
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
      char next = static_cast<char>(p < end ? *p | 0x20 : 0);  // letters in lower case
      if (decimals < 12 && next != 'e' && next != 'd' && mantissa <= kMaxExactMantissa) {
        *stop = p;
        *text = {number, whole, decimals, mantissa};
        double value = static_cast<double>(mantissa) / kPow10[decimals];
        return negative ? -value : value;
      }
    }
  }
  text->decimals = -1;
  return ParseDecimalGenerally(begin, end, stop);
}

std::size_t FormatInteger(std::int64_t value, char* out) {
  char* begin = out;
  std::uint64_t magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0 - magnitude;
  }
  return static_cast<std::size_t>(WriteUnsigned(out, magnitude) - begin);
}

std::size_t ExactDecimalDigits(double x, char* digits, int* pointPosition) {
  // Scientific notation with 766 decimals holds every digit of any double exactly.
  char text[kMaxExactDigits + 16];
  const char* end =
      std::to_chars(text, text + sizeof text, std::fabs(x), std::chars_format::scientific, 766).ptr;
  const char* e =
      static_cast<const char*>(std::memchr(text, 'e', static_cast<std::size_t>(end - text)));
  std::size_t count = 0;
  digits[count++] = text[0];
  for (const char* p = text + 2; p < e; ++p) digits[count++] = *p;
  while (count > 1 && digits[count - 1] == '0') --count;
  int exponent = 0;
  std::from_chars(e + 2, end, exponent);
  *pointPosition = (e[1] == '-' ? -exponent : exponent) + 1;
  return count;
}

namespace {

// Writes whole, a point and the eight decimals of fractionDigits (< 10^8, the eight digits after
// the point as one number).
char* WriteFixed8(char* out, std::uint64_t whole, std::uint32_t fractionDigits) {
  if (whole >= 100000000) {
    out = WriteUnsigned(out, whole / 100000000);
    whole %= 100000000;
    std::uint64_t digits = EightDigitCharacters(static_cast<std::uint32_t>(whole));
    std::memcpy(out, &digits, sizeof digits);
    out += 8;
  } else if (whole >= 100) {
    out = WriteSmallUnsigned(out, static_cast<std::uint32_t>(whole));
  } else {  // most coordinates and heights: one or two digits from the pairs
    std::memcpy(out, kDigitPairs + 2 * whole + (whole < 10), 2);
    out += 1 + (whole >= 10);
  }
  *out++ = '.';
  std::uint64_t digits = EightDigitCharacters(fractionDigits);
  std::memcpy(out, &digits, sizeof digits);
  return out + 8;
}

}  // namespace

std::size_t FormatFixed8Generally(double x, char* out) {
  char* begin = out;
  if (std::signbit(x)) *out++ = '-';
  double magnitude = std::fabs(x);
  if (!std::isfinite(magnitude)) {
    std::memcpy(out, std::isnan(magnitude) ? "nan" : "inf", 3);
    return static_cast<std::size_t>(out + 3 - begin);
  }
  // The library's conversion is exact and rounds ties to even.
  out = std::to_chars(out, begin + kFixed8MaxLength, magnitude, std::chars_format::fixed, 8).ptr;
  return static_cast<std::size_t>(out - begin);
}

std::size_t FormatFixed8(double x, char* out) {
  double magnitude = std::fabs(x);
  constexpr double kFastLimit = 8589934592.0;  // 2^33
  if (magnitude < kFastLimit) {
    // The fraction is exact; scaled by 10^8 it is off by at most 2^-27, which settles the
    // rounding unless it lies that near to a half.
    std::int64_t whole = static_cast<std::int64_t>(magnitude);
    double scaled = (magnitude - static_cast<double>(whole)) * 1e8;
    std::int32_t fractionDigits = static_cast<std::int32_t>(scaled);
    double rest = scaled - fractionDigits;
    constexpr double kNearHalf = 1.0 / (1 << 26);
    if (rest < 0.5 - kNearHalf || rest > 0.5 + kNearHalf) {
      if (rest > 0.5 && ++fractionDigits == 100000000) {
        fractionDigits = 0;
        ++whole;
      }
      char* begin = out;
      if (std::signbit(x)) *out++ = '-';
      out = WriteFixed8(out, static_cast<std::uint64_t>(whole),
                        static_cast<std::uint32_t>(fractionDigits));
      return static_cast<std::size_t>(out - begin);
    }
  }
  return FormatFixed8Generally(x, out);  // large values, near ties, infinities, not-a-number
}

std::size_t FormatFixed8(double x, const DecimalText& text, char* out) {
  // The parse's invariant (see the top of the file): x is d = digits / 10^decimals rounded to a
  // double, |x - d| <= 2^-53 |d|, and 16 characters from text.begin are there. Where that settles
  // how x rounds to 8 decimals, the text itself is the result: copied, cut or padded to 8
  // decimals, and rounded up in its last kept digit when d rounds up.
  int decimals = text.decimals;
  if (decimals < 0) return FormatFixed8(x, out);
  int sign = text.begin[0] == '-';
  int point = sign + text.wholeDigits;
  if ((text.wholeDigits > 1 && text.begin[sign] == '0') || point + 9 > 16) {
    return FormatFixed8(x, out);
  }
  // With at most 7 digits before the point, |d| < 10^7 and x is within 1.2e-9 of d, less than
  // half of 10^-8: the text with 8 decimals or fewer is the result itself.
  bool roundUp = false;
  if (decimals > 8) {
    // x is at most one unit of the last decimal from d (digits <= 2^53): two units away from
    // the half between two results, x rounds as d does.
    std::uint64_t unit = kPowersOfTen[decimals - 8];
    std::uint64_t rest = text.digits % unit;
    std::uint64_t half = unit / 2;
    if (rest + 2 > half && rest < half + 2) return FormatFixed8(x, out);
    roundUp = rest > half;
    decimals = 8;
  }
  std::memcpy(out, text.begin, 16);  // the parse left 16 characters' room from begin
  out[point] = '.';
  std::memcpy(out + point + 1 + decimals, "00000000", 8);
  if (roundUp) {
    int i = point + 8;
    for (; i >= sign; --i) {
      if (out[i] == '.') continue;
      if (out[i] != '9') break;
      out[i] = '0';
    }
    if (i < sign) return FormatFixed8(x, out);  // a new leading digit
    ++out[i];
  }
  return static_cast<std::size_t>(point + 9);
}

std::size_t FormatFixed8Scaled(double x, const DecimalText& text, std::uint32_t scaleTenThousandths,
                               char* out) {
  // |d| < 10^7 and s < 10^4: |d x s| < 10^11 and x is within 2^-52 |d x s / 10^4|, at most
  // 1.2e-9, of d x s / 10^4.
  if (text.decimals != 0 || scaleTenThousandths >= 10000) return FormatFixed8(x, out);
  std::uint64_t scaled = text.digits * scaleTenThousandths;
  std::uint64_t whole = scaled / 10000;
  std::uint32_t decimals = static_cast<std::uint32_t>(scaled % 10000);
  char* begin = out;
  if (std::signbit(x)) *out++ = '-';  // "-0" too, as printf writes -0.0
  if (whole >= 100) {
    out = WriteUnsigned(out, whole);
  } else {  // most heights: one or two digits from the pairs
    std::memcpy(out, kDigitPairs + 2 * whole + (whole < 10), 2);
    out += 1 + (whole >= 10);
  }
  *out++ = '.';
  std::memcpy(out, kDigitPairs + 2 * (decimals / 100), 2);
  std::memcpy(out + 2, kDigitPairs + 2 * (decimals % 100), 2);
  std::memcpy(out + 4, "0000", 4);
  return static_cast<std::size_t>(out + 8 - begin);
}
