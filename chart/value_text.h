// Five-significant-digit text of a number, as the statistics panel shows it.
#pragma once

inline constexpr int kMaxValueTextLength = 12;  // as in "-1.2346e-005"

struct ValueText {
  char bytes[kMaxValueTextLength + 4];
  int length;
};

// Fixed form for exponents -1 to 4, otherwise d.dddde+xxx; trailing zeros after the point
// are removed, the point stays. Infinities give "1.#INF" / "-1.#INF", not-a-number "-1.#IND".
ValueText FormatValueText(double x);
