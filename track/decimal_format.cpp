// Writing numbers: the trace's "%.8f" texts from the file's digits, from the value, or
// generally, and whole numbers (see track/decimal_text.h for how the fast paths are exact).
#include "track/decimal_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243"
    "4445464748495051525354555657585960616263646566676869707172737475767778798081828384858687"
    "888990919293949596979899";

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

}  // namespace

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
  // The parse's invariant (see track/decimal_text.h): x is d = digits / 10^decimals rounded to a
  // double, |x - d| <= 2^-53 |d|, and 16 characters from text.begin are there. Where that settles
  // how x rounds to 8 decimals, the text itself is the result: copied, cut or padded to 8
  // decimals, and rounded up in its last kept digit when d rounds up.
  int decimals = text.decimals;
  if (decimals < 0) return FormatFixed8(x, out);
  int sign = text.sign;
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
