#include "track/decimal_text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPow10 = 22;
constexpr std::uint64_t kMaxExactMantissa = std::uint64_t{1} << 53;
constexpr int kMaxMantissaDigits = 19;
constexpr std::size_t kSlowTextCapacity = 256;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsExponentLetter(char c) {
  return c == 'e' || c == 'E' || c == 'd' || c == 'D';
}

// Correctly rounded conversion of an already validated number text (d/D taken as e).
double ConvertSlowly(const char* begin, const char* end) {
  char text[kSlowTextCapacity];
  std::size_t length = static_cast<std::size_t>(end - begin);
  if (length >= kSlowTextCapacity) length = kSlowTextCapacity - 1;
  for (std::size_t i = 0; i < length; ++i) {
    char c = begin[i];
    text[i] = (c == 'd' || c == 'D') ? 'e' : c;
  }
  text[length] = '\0';
#if defined(__MINGW32__)
  return __mingw_strtod(text, nullptr);
#else
  return std::strtod(text, nullptr);
#endif
}

std::uint64_t DoubleBits(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

char* WriteText(char* out, const char* text) {
  while (*text) *out++ = *text++;
  return out;
}

constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243"
    "4445464748495051525354555657585960616263646566676869707172737475767778798081828384858687"
    "888990919293949596979899";

// Writes value (< 10^8) as exactly eight digits.
char* WriteEightDigits(char* out, std::uint32_t value) {
  std::uint32_t high = value / 10000;
  std::uint32_t low = value % 10000;
  std::memcpy(out, kDigitPairs + 2 * (high / 100), 2);
  std::memcpy(out + 2, kDigitPairs + 2 * (high % 100), 2);
  std::memcpy(out + 4, kDigitPairs + 2 * (low / 100), 2);
  std::memcpy(out + 6, kDigitPairs + 2 * (low % 100), 2);
  return out + 8;
}

// Writes value in decimal, at least minDigits (at most 20) digits with leading zeros.
char* WriteUnsigned(char* out, std::uint64_t value, int minDigits) {
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count < minDigits) digits[count++] = '0';
  while (count > 0) *out++ = digits[--count];
  return out;
}

// Big natural number in base 10^9, least significant limb first: just enough to write the
// exact decimal expansion of any double.
constexpr std::uint32_t kLimbBase = 1000000000;
constexpr int kMaxLimbs = 96;  // 2^53 * 5^1074 has 767 digits
struct BigDecimal {
  std::uint32_t limb[kMaxLimbs];
  int count;
};

void MultiplySmall(BigDecimal& n, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (int i = 0; i < n.count; ++i) {
    std::uint64_t product = std::uint64_t{n.limb[i]} * factor + carry;
    n.limb[i] = static_cast<std::uint32_t>(product % kLimbBase);
    carry = product / kLimbBase;
  }
  while (carry != 0) {
    n.limb[n.count++] = static_cast<std::uint32_t>(carry % kLimbBase);
    carry /= kLimbBase;
  }
}

}  // namespace

double ParseDecimal(const char* text, std::size_t length) {
  const char* p = text;
  const char* end = text + length;
  while (p < end && IsSpace(*p)) ++p;
  const char* numberBegin = p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  // Every mantissa digit goes into one integer; more than 19 of them go the slow way.
  std::uint64_t mantissa = 0;
  const char* digitsBegin = p;
  while (p < end && IsDigit(*p)) mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
  std::ptrdiff_t digitCount = p - digitsBegin;
  std::ptrdiff_t fractionDigits = 0;
  if (p < end && *p == '.') {
    const char* fractionBegin = ++p;
    while (p < end && IsDigit(*p)) mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
    fractionDigits = p - fractionBegin;
    digitCount += fractionDigits;
  }
  if (digitCount == 0) return 0.0;

  int exponent10 = -static_cast<int>(fractionDigits);
  if (p < end && IsExponentLetter(*p)) {
    const char* q = p + 1;
    bool exponentNegative = false;
    if (q < end && (*q == '+' || *q == '-')) {
      exponentNegative = *q == '-';
      ++q;
    }
    if (q < end && IsDigit(*q)) {
      int exponent = 0;
      for (; q < end && IsDigit(*q); ++q) {
        if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
      }
      exponent10 += exponentNegative ? -exponent : exponent;
      p = q;
    }
  }

  if (digitCount <= kMaxMantissaDigits) {
    if (mantissa == 0) return negative ? -0.0 : 0.0;
    if (mantissa <= kMaxExactMantissa && exponent10 >= -kMaxExactPow10 &&
        exponent10 <= kMaxExactPow10) {
      // Both operands are exact, so one IEEE operation rounds correctly.
      double value = static_cast<double>(mantissa);
      value = exponent10 < 0 ? value / kPow10[-exponent10] : value * kPow10[exponent10];
      return negative ? -value : value;
    }
  }
  return ConvertSlowly(numberBegin, p);
}

std::size_t FormatInteger(std::int64_t value, char* out) {
  char* begin = out;
  std::uint64_t magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0 - magnitude;
  }
  out = WriteUnsigned(out, magnitude, 1);
  return static_cast<std::size_t>(out - begin);
}

std::size_t ExactDecimalDigits(double x, char* digits, int* pointPosition) {
  std::uint64_t bits = DoubleBits(x);
  int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent2;
  if (biased == 0) {
    exponent2 = -1074;
  } else {
    mantissa |= std::uint64_t{1} << 52;
    exponent2 = biased - 1075;
  }
  if (mantissa == 0) {
    digits[0] = '0';
    *pointPosition = 1;
    return 1;
  }
  BigDecimal n;
  n.count = 0;
  while (mantissa != 0) {
    n.limb[n.count++] = static_cast<std::uint32_t>(mantissa % kLimbBase);
    mantissa /= kLimbBase;
  }
  int fractionDigits = 0;
  if (exponent2 >= 0) {
    for (int left = exponent2; left > 0; left -= 29)
      MultiplySmall(n, 1u << (left < 29 ? left : 29));
  } else {
    // m / 2^k = m * 5^k / 10^k
    fractionDigits = -exponent2;
    for (int left = fractionDigits; left > 0; left -= 13) {
      std::uint32_t factor = 1;
      for (int i = 0; i < (left < 13 ? left : 13); ++i) factor *= 5;
      MultiplySmall(n, factor);
    }
  }
  char* out = WriteUnsigned(digits, n.limb[n.count - 1], 1);
  for (int i = n.count - 2; i >= 0; --i) out = WriteUnsigned(out, n.limb[i], 9);
  std::size_t count = static_cast<std::size_t>(out - digits);
  *pointPosition = static_cast<int>(count) - fractionDigits;
  return count;
}

namespace {

// %.8f of a finite |x| >= 2^33 from its exact digits; the fraction has at most 20 digits.
char* FormatFixed8Large(double magnitude, char* out) {
  char digits[kMaxExactDigits];
  int point = 0;
  std::size_t count = ExactDecimalDigits(magnitude, digits, &point);
  // Keep the integer digits and 8 decimals, rounding half to even on the rest.
  std::size_t keep = static_cast<std::size_t>(point) + 8;
  char kept[kMaxExactDigits + 8];
  for (std::size_t i = 0; i < keep; ++i) kept[i] = i < count ? digits[i] : '0';
  bool up = false;
  if (keep < count) {
    char first = digits[keep];
    bool restNonZero = false;
    for (std::size_t i = keep + 1; i < count; ++i) restNonZero |= digits[i] != '0';
    up = first > '5' || (first == '5' && (restNonZero || ((kept[keep - 1] - '0') & 1)));
  }
  std::size_t start = 1;  // kept[0] is a spare place for a carry
  std::memmove(kept + 1, kept, keep);
  kept[0] = '0';
  if (up) {
    std::size_t i = keep;
    while (kept[i] == '9') kept[i--] = '0';
    ++kept[i];
    if (i == 0) start = 0;
  }
  std::size_t integerDigits = static_cast<std::size_t>(point) + 1 - start;
  std::memcpy(out, kept + start, integerDigits);
  out += integerDigits;
  *out++ = '.';
  std::memcpy(out, kept + start + integerDigits, 8);
  return out + 8;
}

}  // namespace

std::size_t FormatFixed8(double x, char* out) {
  char* begin = out;
  std::uint64_t bits = DoubleBits(x);
  bool negative = (bits >> 63) != 0;
  int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) {
    if (negative) *out++ = '-';
    out = WriteText(out, mantissa == 0 ? "inf" : "nan");
    return static_cast<std::size_t>(out - begin);
  }
  if (negative) *out++ = '-';
  double magnitude = negative ? -x : x;
  constexpr double kFastLimit = 8589934592.0;  // 2^33: the scaled value stays below 2^63
  if (magnitude >= kFastLimit) {
    out = FormatFixed8Large(magnitude, out);
    return static_cast<std::size_t>(out - begin);
  }
  constexpr std::uint64_t kScale = 100000000;
  std::uint64_t scaled = 0;  // round(magnitude * 10^8), ties to even
  if (biased != 0) {
    mantissa |= std::uint64_t{1} << 52;
    int exponent2 = biased - 1075;
    if (exponent2 >= 0) {
      scaled = (mantissa << exponent2) * kScale;
    } else if (exponent2 > -82) {
      // mantissa * 10^8 < 2^80 as the 128-bit pair (high, low), then shifted right by k.
      int k = -exponent2;
      std::uint64_t upper = (mantissa >> 32) * kScale;
      std::uint64_t lower = (mantissa & 0xFFFFFFFFu) * kScale;
      std::uint64_t low = (upper << 32) + lower;
      std::uint64_t high = (upper >> 32) + (low < lower ? 1 : 0);
      std::uint64_t remainderHigh;
      std::uint64_t remainderLow;
      std::uint64_t halfHigh = 0;
      std::uint64_t halfLow = 0;
      if (k < 64) {
        scaled = (high << (64 - k)) | (low >> k);
        remainderHigh = 0;
        remainderLow = low & ((std::uint64_t{1} << k) - 1);
        halfLow = std::uint64_t{1} << (k - 1);
      } else {
        scaled = k == 64 ? high : high >> (k - 64);
        remainderHigh = k == 64 ? 0 : high & ((std::uint64_t{1} << (k - 64)) - 1);
        remainderLow = low;
        if (k == 64) {
          halfLow = std::uint64_t{1} << 63;
        } else {
          halfHigh = std::uint64_t{1} << (k - 65);
        }
      }
      bool above =
          remainderHigh > halfHigh || (remainderHigh == halfHigh && remainderLow > halfLow);
      bool tie = remainderHigh == halfHigh && remainderLow == halfLow;
      if (above || (tie && (scaled & 1))) ++scaled;
    }
  }
  out = WriteUnsigned(out, scaled / kScale, 1);
  *out++ = '.';
  out = WriteEightDigits(out, static_cast<std::uint32_t>(scaled % kScale));
  return static_cast<std::size_t>(out - begin);
}
