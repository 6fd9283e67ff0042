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

// The text a field of width characters (1 to 12) shows for x: FormatValueText(x) cut to the
// width, unless the cut would show another number, as it would for an exponent form or for more
// integer digits than the field holds. Then the longest "%.Nf" text of x that fits, N from
// width - 2 down to 0, rounded as printf rounds (to nearest, ties to even); width '#'s when none
// fits. The texts of infinities and not-a-number are cut as they are.
ValueText FormatFieldText(double x, int width);
