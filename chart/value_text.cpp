#include "chart/value_text.h"

#include <cmath>
#include <cstring>

#include "track/decimal_text.h"

namespace {

constexpr int kFirstDigits = 17;
constexpr int kSignificantDigits = 5;

// Rounds digits[0, count) at digits[count] (5 or more rounds up). Returns true when the carry
// ran past the first digit: the digits are then all zeros and a 1 stands in front of them.
bool RoundHalfUp(char* digits, int count) {
  if (digits[count] < '5') return false;
  int i = count - 1;
  while (i >= 0 && digits[i] == '9') digits[i--] = '0';
  if (i < 0) return true;
  ++digits[i];
  return false;
}

void Append(ValueText& text, char c) {
  text.bytes[text.length++] = c;
}

void AppendText(ValueText& text, const char* s) {
  while (*s) Append(text, *s++);
}

// Drops the zeros at the end of the decimals, which start after the point at pointIndex.
void TrimDecimals(ValueText& text, int pointIndex) {
  while (text.length > pointIndex + 1 && text.bytes[text.length - 1] == '0') --text.length;
}

// The exact decimal digits of a finite number other than zero: 0.digits x 10^point.
struct ExactDigits {
  char digits[kMaxExactDigits];
  int count;
  int point;
  bool negative;
};

// Writes the number with the given decimals, as printf's "%.Nf" rounds it; false, with nothing
// written, when that takes more than width characters.
bool FormatFixedWithin(const ExactDigits& x, int decimals, int width, ValueText& text) {
  const char* exact = x.digits;
  const int count = x.count;
  const int point = x.point;
  const int sign = x.negative ? 1 : 0;
  const int integerDigits = point > 1 ? point : 1;
  const int length = sign + integerDigits + (decimals > 0 ? 1 + decimals : 0);
  if (length > width) return false;  // a carry only makes it longer

  // The kept digits: exact digits from index point - integerDigits to point + decimals - 1.
  char kept[kMaxValueTextLength + 1];
  const int keptCount = integerDigits + decimals;
  const int first = point - integerDigits;
  for (int i = 0; i < keptCount; ++i) {
    int at = first + i;
    kept[i + 1] = at >= 0 && at < count ? exact[at] : '0';
  }
  // Round at the first digit cut off: up above a half, to even on an exact half.
  const int next = point + decimals;
  bool up = false;
  if (next >= 0 && next < count) {
    bool exactHalf = exact[next] == '5' && next == count - 1;
    bool lastEven = (kept[keptCount] - '0') % 2 == 0;
    up = exact[next] > '5' || (exact[next] == '5' && !(exactHalf && lastEven));
  }
  kept[0] = '0';
  if (up) {
    int i = keptCount;
    while (kept[i] == '9') kept[i--] = '0';
    ++kept[i];
  }
  const char* digits = kept[0] == '1' ? kept : kept + 1;
  const int shownInteger = integerDigits + (kept[0] == '1' ? 1 : 0);
  if (length + (kept[0] == '1' ? 1 : 0) > width) return false;

  text.length = 0;
  if (sign) Append(text, '-');
  for (int i = 0; i < shownInteger; ++i) Append(text, digits[i]);
  if (decimals > 0) {
    Append(text, '.');
    for (int i = 0; i < decimals; ++i) Append(text, digits[shownInteger + i]);
  }
  return true;
}

}  // namespace

ValueText FormatValueText(double x) {
  ValueText text{};
  if (std::isnan(x)) {
    AppendText(text, "-1.#IND");
    return text;
  }
  if (std::isinf(x)) {
    AppendText(text, x < 0 ? "-1.#INF" : "1.#INF");
    return text;
  }

  // The first 17 significant digits, the 18th rounding half up.
  char digits[kFirstDigits + 2];
  int exponent = -1;
  std::memset(digits, '0', sizeof digits);
  if (x != 0) {
    char exact[kMaxExactDigits];
    int point = 0;
    std::size_t count = ExactDecimalDigits(x, exact, &point);
    for (int i = 0; i <= kFirstDigits && static_cast<std::size_t>(i) < count; ++i) {
      digits[i] = exact[i];
    }
    exponent = point - 1;
    if (RoundHalfUp(digits, kFirstDigits)) {
      digits[0] = '1';
      ++exponent;
    }
  }
  if (x < 0) Append(text, '-');

  // Five significant digits, with room in front for a carry.
  bool carried = RoundHalfUp(digits, kSignificantDigits);
  char kept[kSignificantDigits + 1];
  kept[0] = carried ? '1' : '0';
  std::memcpy(kept + 1, digits, kSignificantDigits);

  if (exponent >= -1 && exponent <= 4) {
    int decimals = 4 - exponent;
    int integerDigits = exponent + 1;  // 0 when |x| < 1
    const char* start = kept + 1;
    if (carried) {
      --start;
      ++integerDigits;
    }
    if (integerDigits == 0) {
      Append(text, '0');
    } else {
      for (int i = 0; i < integerDigits; ++i) Append(text, start[i]);
    }
    if (decimals > 0) {
      int pointIndex = text.length;
      Append(text, '.');
      for (int i = 0; i < decimals; ++i) Append(text, start[integerDigits + i]);
      TrimDecimals(text, pointIndex);
    }
    return text;
  }

  // Exponent form: a carry leaves the mantissa at 1.0000 and raises the exponent.
  const char* mantissa = kept + 1;
  if (carried) {
    mantissa = "10000";
    ++exponent;
  }
  Append(text, mantissa[0]);
  int pointIndex = text.length;
  Append(text, '.');
  for (int i = 1; i < kSignificantDigits; ++i) Append(text, mantissa[i]);
  TrimDecimals(text, pointIndex);
  Append(text, 'e');
  Append(text, exponent < 0 ? '-' : '+');
  int magnitude = exponent < 0 ? -exponent : exponent;
  Append(text, static_cast<char>('0' + magnitude / 100));
  Append(text, static_cast<char>('0' + magnitude / 10 % 10));
  Append(text, static_cast<char>('0' + magnitude % 10));
  return text;
}

ValueText FormatFieldText(double x, int width) {
  if (width > kMaxValueTextLength) width = kMaxValueTextLength;
  ValueText text = FormatValueText(x);
  if (!std::isfinite(x)) {
    if (text.length > width) text.length = width;
    return text;
  }
  const char* point = static_cast<const char*>(std::memchr(text.bytes, '.', text.length));
  const int integerPart = point != nullptr ? static_cast<int>(point - text.bytes) : text.length;
  const bool exponent = std::memchr(text.bytes, 'e', text.length) != nullptr;
  if (!exponent && integerPart <= width) {
    if (text.length > width) text.length = width;
    return text;
  }
  ExactDigits exact;
  exact.count = static_cast<int>(ExactDecimalDigits(x, exact.digits, &exact.point));
  exact.negative = x < 0;
  for (int decimals = width - 2; decimals >= 0; --decimals) {
    if (FormatFixedWithin(exact, decimals, width, text)) return text;
  }
  text.length = 0;
  while (text.length < width) Append(text, '#');
  return text;
}
