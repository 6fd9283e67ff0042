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
