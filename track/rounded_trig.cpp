#include "track/rounded_trig.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "track/rounded_trig_tables.h"

namespace {

using rounded_trig::Pair;

// A value as the unevaluated sum of two doubles, hi the nearest double to the sum. The steps
// are the error-free sum and product of two doubles (Dekker's splitting: no fused multiply-add
// anywhere) and the pair operations built on them, each within about 2^-104 of its exact result.
struct Dd {
  double hi;
  double lo;
};

Dd Of(const Pair& pair) {
  return {pair.hi, pair.lo};
}

Dd TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// a + b where b is no larger than a's last place allows (or a is 0).
Dd FastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

Dd TwoProduct(double a, double b) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double p = a * b;
  const double ca = kSplitter * a;
  const double aHi = ca - (ca - a);
  const double aLo = a - aHi;
  const double cb = kSplitter * b;
  const double bHi = cb - (cb - b);
  const double bLo = b - bHi;
  return {p, ((aHi * bHi - p) + aHi * bLo + aLo * bHi) + aLo * bLo};
}

Dd Negative(Dd a) {
  return {-a.hi, -a.lo};
}

Dd Add(Dd a, Dd b) {
  const Dd s = TwoSum(a.hi, b.hi);
  const Dd t = TwoSum(a.lo, b.lo);
  const Dd v = FastTwoSum(s.hi, s.lo + t.hi);
  return FastTwoSum(v.hi, t.lo + v.lo);
}

Dd Add(Dd a, double b) {
  const Dd s = TwoSum(a.hi, b);
  return FastTwoSum(s.hi, a.lo + s.lo);
}

Dd Multiply(Dd a, Dd b) {
  const Dd p = TwoProduct(a.hi, b.hi);
  return FastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

Dd Multiply(Dd a, double b) {
  const Dd p = TwoProduct(a.hi, b);
  return FastTwoSum(p.hi, p.lo + a.lo * b);
}

Dd Divide(Dd a, Dd b) {
  const double q1 = a.hi / b.hi;
  const Dd r1 = Add(a, Negative(Multiply(b, q1)));
  const double q2 = r1.hi / b.hi;
  const Dd r2 = Add(r1, Negative(Multiply(b, q2)));
  const double q3 = r2.hi / b.hi;
  return Add(FastTwoSum(q1, q2), q3);
}

// The square root of a > 0: the rounded root and one Newton step on its remainder.
Dd SquareRoot(Dd a) {
  const double root = std::sqrt(a.hi);
  const Dd square = TwoProduct(root, root);
  const double rest = ((a.hi - square.hi) - square.lo) + a.lo;
  return FastTwoSum(root, rest / (2 * root));
}

double PowerOfTwo(int exponent) {
  return std::bit_cast<double>(static_cast<std::uint64_t>(1023 + exponent) << 52);
}

// u (c0 + u (c1 + u (c2 + ...))): the terms from c2 on lie below 2^-45 of the whole for the
// arguments these series take, so they are summed in doubles.
template <int kCount>
Dd Series(Dd u, const Pair (&c)[kCount]) {
  double inner = c[kCount - 1].hi;
  for (int k = kCount - 2; k >= 2; --k) inner = c[k].hi + u.hi * inner;
  const Dd second = Add(Of(c[1]), u.hi * inner);
  return Multiply(u, Add(Of(c[0]), Multiply(u, second)));
}

// The sine and cosine of r, |r| a little more than pi/4 at most: r = a + t, a the nearest
// multiple of 1/64, whose sine and cosine the table holds, and |t| <= 1/128, whose series
// converge at once.
void SinCosNear(Dd r, Dd* sine, Dd* cosine) {
  const bool negative = r.hi < 0;
  if (negative) r = Negative(r);
  const int i = static_cast<int>(r.hi * 64 + 0.5);
  const Dd t = TwoSum(r.hi - i / 64.0, r.lo);  // the difference is exact
  const Dd u = Multiply(t, t);
  const Dd sinT = Add(t, Multiply(t, Series(u, rounded_trig::kSinTerms)));
  const Dd cosTLessOne = Series(u, rounded_trig::kCosTerms);
  const Dd sinA = Of(rounded_trig::kSinCos[i][0]);
  const Dd cosA = Of(rounded_trig::kSinCos[i][1]);
  *sine = Add(sinA, Add(Multiply(sinA, cosTLessOne), Multiply(cosA, sinT)));
  *cosine = Add(cosA, Add(Multiply(cosA, cosTLessOne), Negative(Multiply(sinA, sinT))));
  if (negative) *sine = Negative(*sine);
}

struct Reduced {
  Dd r;          // x less quadrant times pi/2, |r| <= pi/4 and a little
  int quadrant;  // 0 to 3
};

// x - k pi/2 for |x| < 2^28, with pi/2 in four pieces whose products with k are exact in pairs.
Reduced ReduceNear(double x) {
  constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
  constexpr double kRounder = 0x1.8p52;  // adding it rounds to a whole number
  const double k = (x * kTwoOverPi + kRounder) - kRounder;
  const double* pieces = rounded_trig::kHalfPiPieces;
  const Dd first = TwoProduct(k, pieces[0]);
  Dd r = TwoSum(x - first.hi, -first.lo);  // x - first.hi is exact: both lie close to k pi/2
  r = Add(r, Negative(TwoProduct(k, pieces[1])));
  r = Add(r, Negative(TwoProduct(k, pieces[2])));
  r = Add(r, -(k * pieces[3]));
  return {r, static_cast<int>(static_cast<std::int64_t>(k) & 3)};
}

// Adds value, shifted by 32 * at bits, to the little-endian 32-bit limbs.
template <int kLimbs>
void AddAt(std::uint32_t (&limbs)[kLimbs], int at, std::uint64_t value) {
  for (; value != 0 && at < kLimbs; ++at) {
    const std::uint64_t sum = static_cast<std::uint64_t>(limbs[at]) + (value & 0xFFFF'FFFF);
    limbs[at] = static_cast<std::uint32_t>(sum);
    value = (value >> 32) + (sum >> 32);
  }
}

// x mod pi/2 for x >= 2^28 from the bits of 2/pi (Payne and Hanek): x (2/pi) mod 4 as an integer
// of limbs, its two whole bits the quadrant, its fraction times pi/2 the reduced argument. Eight
// words of 2/pi past those whose products are multiples of 4 keep 2^-169 of the fraction, far
// below the smallest fraction any double leaves (about 2^-61).
Reduced ReduceFar(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const int exponent = static_cast<int>(bits >> 52 & 0x7FF) - 1075;  // x = mantissa 2^exponent
  const std::uint64_t mantissa = (bits & 0x000F'FFFF'FFFF'FFFF) | 0x0010'0000'0000'0000;
  int first = 0;
  while (exponent - 32 * (first + 1) >= 2) ++first;
  constexpr int kWords = 8;
  constexpr int kLimbs = kWords + 2;
  std::uint32_t limbs[kLimbs] = {};
  for (int w = 0; w < kWords; ++w) {
    const std::uint64_t word = rounded_trig::kTwoOverPiWords[first + kWords - 1 - w];
    AddAt(limbs, w, word * (mantissa & 0xFFFF'FFFF));
    AddAt(limbs, w + 1, word * (mantissa >> 32));
  }
  // The product's last fractionBits bits are the fraction of x (2/pi).
  const int fractionBits = 32 * (first + kWords) - exponent;
  auto bit = [&limbs](int at) { return static_cast<int>(limbs[at / 32] >> (at % 32) & 1); };
  int quadrant = bit(fractionBits) + 2 * bit(fractionBits + 1);
  const int top = fractionBits / 32;
  const std::uint32_t topMask = (std::uint32_t{1} << (fractionBits % 32)) - 1;
  limbs[top] &= topMask;
  for (int i = top + 1; i < kLimbs; ++i) limbs[i] = 0;
  // A fraction of a half or more is the next quadrant less the rest: 2^fractionBits - fraction.
  const bool negative = bit(fractionBits - 1) != 0;
  if (negative) {
    ++quadrant;
    std::uint64_t carry = 1;
    for (int i = 0; i <= top; ++i) {
      const std::uint64_t sum = static_cast<std::uint64_t>(~limbs[i]) + carry;
      limbs[i] = static_cast<std::uint32_t>(sum);
      carry = sum >> 32;
    }
    limbs[top] &= topMask;
  }
  int highest = top;
  while (highest >= 0 && limbs[highest] == 0) --highest;
  Dd fraction{0, 0};
  for (int i = highest < 4 ? 0 : highest - 4; i <= highest; ++i) {
    fraction = Add(fraction, limbs[i] * PowerOfTwo(32 * i - fractionBits));
  }
  if (negative) fraction = Negative(fraction);
  return {Multiply(fraction, Of(rounded_trig::kHalfPi)), quadrant & 3};
}

Reduced Reduce(double x) {
  const double magnitude = std::fabs(x);
  if (magnitude <= 0x1.921fb54442d18p-1) return {{x, 0}, 0};  // pi/4 rounded down
  if (magnitude < 0x1p28) return ReduceNear(x);
  Reduced reduced = ReduceFar(magnitude);
  if (x < 0) {
    reduced.r = Negative(reduced.r);
    reduced.quadrant = (4 - reduced.quadrant) & 3;
  }
  return reduced;
}

// asin s for 0 <= s <= 1/2: asin b + asin d, b the nearest multiple of 1/128, whose arc sine and
// cosine the table holds, and d = sin(asin s - asin b) = (s - b)(s + b) / (s cos(asin b) +
// b sqrt(1 - s^2)), which loses no digits to cancellation; |d| <= 1/200, whose series converges
// at once.
Dd AsinNear(Dd s) {
  const int j = static_cast<int>(s.hi * 128 + 0.5);
  Dd d = s;
  if (j > 0) {
    const double b = j / 128.0;
    const Dd below = TwoSum(s.hi - b, s.lo);  // the difference is exact
    const Dd above = Add(s, b);
    const Dd rootOfS = SquareRoot(Add(Negative(Multiply(s, s)), 1.0));
    const Dd denominator =
        Add(Multiply(s, Of(rounded_trig::kAsinRoot[j][1])), Multiply(rootOfS, b));
    d = Divide(Multiply(below, above), denominator);
  }
  const Dd asinD = Add(d, Multiply(d, Series(Multiply(d, d), rounded_trig::kAsinTerms)));
  return j > 0 ? Add(Of(rounded_trig::kAsinRoot[j][0]), asinD) : asinD;
}

}  // namespace

void RoundedSinCos(double x, double* sine, double* cosine) {
  const double magnitude = std::fabs(x);
  if (!(magnitude <= 0x1.fffffffffffffp1023)) {  // NaN for NaN and the infinities
    *sine = x - x;
    *cosine = x - x;
    return;
  }
  if (magnitude < 0x1p-26) {
    *sine = x;  // x^3/6 lies below a quarter of x's last place
    // x^2/2 lies below half of the last place under 1 for |x| < 2^-27
    *cosine = magnitude < 0x1p-27 ? 1 : RoundedCos(x);
    return;
  }
  const Reduced reduced = Reduce(x);
  Dd s;
  Dd c;
  SinCosNear(reduced.r, &s, &c);
  // sin and cos of x = quadrant pi/2 + r.
  const double values[4] = {s.hi, c.hi, -s.hi, -c.hi};
  *sine = values[reduced.quadrant];
  *cosine = values[(reduced.quadrant + 1) & 3];
}

double RoundedSin(double x) {
  double sine;
  double cosine;
  RoundedSinCos(x, &sine, &cosine);
  return sine;
}

double RoundedCos(double x) {
  const double magnitude = std::fabs(x);
  if (!(magnitude <= 0x1.fffffffffffffp1023)) return x - x;
  if (magnitude < 0x1p-27) return 1;
  const Reduced reduced = Reduce(x);
  Dd s;
  Dd c;
  SinCosNear(reduced.r, &s, &c);
  const double values[4] = {c.hi, -s.hi, -c.hi, s.hi};
  return values[reduced.quadrant];
}

double RoundedAcos(double x) {
  if (!(std::fabs(x) <= 1)) return (x - x) / (x - x);  // NaN, also for infinities and NaN
  const double magnitude = std::fabs(x);
  if (magnitude == 1) return x > 0 ? 0 : rounded_trig::kPi.hi;
  if (magnitude <= 0.5) {
    // pi/2 - asin x
    const Dd asinOfMagnitude = AsinNear({magnitude, 0});
    return Add(Of(rounded_trig::kHalfPi), x < 0 ? asinOfMagnitude : Negative(asinOfMagnitude)).hi;
  }
  // 2 asin sqrt((1 - |x|) / 2), and pi less that for x < 0; 1 - |x| and its half are exact.
  const Dd half = AsinNear(SquareRoot({(1 - magnitude) / 2, 0}));
  const Dd twice{2 * half.hi, 2 * half.lo};
  return x > 0 ? twice.hi : Add(Of(rounded_trig::kPi), Negative(twice)).hi;
}
