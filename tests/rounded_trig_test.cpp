// The correctly rounded sine, cosine and arc cosine against libquadmath's 113-bit ones: on
// every argument tried, the double nearest the exact value.
#include "track/rounded_trig.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

extern "C" __float128 sinq(__float128);
extern "C" __float128 cosq(__float128);
extern "C" __float128 acosq(__float128);

namespace {

// The double nearest q; unsure where q lies so near the midpoint of two doubles that 113 bits
// cannot tell the side (never met, but then the argument says nothing).
double NearestDouble(__float128 q, bool* unsure) {
  const double d = static_cast<double>(q);
  const double other = std::nextafter(d, static_cast<__float128>(d) < q ? HUGE_VAL : -HUGE_VAL);
  const __float128 midpoint = (static_cast<__float128>(d) + other) / 2;
  const __float128 gap = q > midpoint ? q - midpoint : midpoint - q;
  *unsure = gap < static_cast<__float128>(std::fabs(d)) * 0x1p-100;
  return d;
}

std::string Hex(double x) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", x);
  return text;
}

// Arguments spread evenly and by their exponents over each range, both signs.
TEST(RoundedTrig, SinAndCosAreTheNearestDouble) {
  struct Range {
    double low;
    double high;
  };
  const Range ranges[] = {
      {0x1p-26, 1e-3},  // the smallest argued, below which sin x is x
      {1e-3, 0.8},      // latitudes and longitude steps
      {0.7, 7},         // beyond pi/4: the reduction's first multiples
      {7, 1e5},         // degrees of a file's garbage, taken in radians
      {1e5, 0x1p28},    // the reduction by pieces of pi/2 to its end
      {0x1p28, 1e22},   // the reduction by the bits of 2/pi
      {1e22, 1e308},    //   to the largest doubles
  };
  std::mt19937_64 random(20270104);
  int wrong = 0;
  int tried = 0;
  for (const Range& range : ranges) {
    std::uniform_real_distribution<double> even(range.low, range.high);
    std::uniform_real_distribution<double> logarithm(std::log(range.low), std::log(range.high));
    for (int i = 0; i < 20000; ++i) {
      double x = i % 2 == 0 ? even(random) : std::exp(logarithm(random));
      if (i % 4 >= 2) x = -x;
      bool unsureSin = false;
      bool unsureCos = false;
      const double sine = NearestDouble(sinq(x), &unsureSin);
      const double cosine = NearestDouble(cosq(x), &unsureCos);
      double bothSine = 0;
      double bothCosine = 0;
      RoundedSinCos(x, &bothSine, &bothCosine);
      if (!unsureSin) {
        ++tried;
        if (RoundedSin(x) != sine || bothSine != sine) {
          if (++wrong <= 5) ADD_FAILURE() << "sin " << Hex(x) << ": " << Hex(RoundedSin(x));
        }
      }
      if (!unsureCos) {
        ++tried;
        if (RoundedCos(x) != cosine || bothCosine != cosine) {
          if (++wrong <= 5) ADD_FAILURE() << "cos " << Hex(x) << ": " << Hex(RoundedCos(x));
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "of " << tried;
  EXPECT_GT(tried, 270000);
}

TEST(RoundedTrig, AcosIsTheNearestDouble) {
  std::mt19937_64 random(4);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::uniform_real_distribution<double> exponent(-60, -1);
  int wrong = 0;
  int tried = 0;
  for (int i = 0; i < 150000; ++i) {
    // Evenly over [-1, 1], and close to 1 and -1, where the law of cosines takes it.
    const double gap = std::exp2(exponent(random));
    const double x = i % 3 == 0 ? unit(random) : i % 3 == 1 ? 1 - gap : -1 + gap;
    bool unsure = false;
    const double expected = NearestDouble(acosq(x), &unsure);
    if (unsure) continue;
    ++tried;
    if (RoundedAcos(x) != expected && ++wrong <= 5) {
      ADD_FAILURE() << "acos " << Hex(x) << ": " << Hex(RoundedAcos(x));
    }
  }
  EXPECT_EQ(wrong, 0) << "of " << tried;
  EXPECT_GT(tried, 140000);
}

// Arguments whose answers are known exactly, or are no numbers, and those hardest to reduce.
TEST(RoundedTrig, GivesTheKnownValuesAndNaNs) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    double got;
    double expected;
  };
  const Case cases[] = {
      {"sin 0", RoundedSin(0.0), 0.0},
      {"sin -0", RoundedSin(-0.0), -0.0},
      {"cos -0", RoundedCos(-0.0), 1},
      {"sin 2^-30", RoundedSin(0x1p-30), 0x1p-30},
      {"sin of the least double", RoundedSin(0x1p-1074), 0x1p-1074},
      {"cos 2^-28", RoundedCos(0x1p-28), 1},
      {"sin pi", RoundedSin(0x1.921fb54442d18p+1), 0x1.1a62633145c07p-53},
      {"cos pi/2", RoundedCos(0x1.921fb54442d18p+0), 0x1.1a62633145c07p-54},
      {"acos 1", RoundedAcos(1), 0},
      {"acos -1", RoundedAcos(-1), 0x1.921fb54442d18p+1},
      {"acos 0", RoundedAcos(0), 0x1.921fb54442d18p+0},
      {"acos -0", RoundedAcos(-0.0), 0x1.921fb54442d18p+0},
      {"acos 1/2", RoundedAcos(0.5), 0x1.0c152382d7366p+0},
      {"acos 1 - 2^-53", RoundedAcos(1 - 0x1p-53), 0x1p-26},
      {"sin inf", RoundedSin(kInfinity), kNaN},
      {"cos -inf", RoundedCos(-kInfinity), kNaN},
      {"sin NaN", RoundedSin(kNaN), kNaN},
      {"acos NaN", RoundedAcos(kNaN), kNaN},
      {"acos 1 + 2^-52", RoundedAcos(1 + 0x1p-52), kNaN},
      {"acos -inf", RoundedAcos(-kInfinity), kNaN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(c.got) == std::bit_cast<std::uint64_t>(c.expected) ||
                  (std::isnan(c.got) && std::isnan(c.expected)),
              true)
        << c.what << ": " << Hex(c.got) << " instead of " << Hex(c.expected);
  }
  // Doubles next to a multiple of pi/2, below 2^28 (remainders of 2^-59 to 2^-55) and of all
  // doubles (2^-61), where a reduction with fewer bits of pi loses the answer.
  for (const double x : {0x1.b951f1572eba5p+23, 0x1.b951f1572eba5p+25, 0x1.b951f1572eba5p+27,
                         0x1.4456bdcf64b08p+24, 0x1.6ac5b262ca1ffp+849, -0x1.6ac5b262ca1ffp+849,
                         0x1.921fb54442d18p+27, 5 * 0x1.921fb54442d18p+0}) {
    bool unsure = false;
    EXPECT_EQ(RoundedSin(x), NearestDouble(sinq(x), &unsure)) << Hex(x);
    EXPECT_EQ(RoundedCos(x), NearestDouble(cosq(x), &unsure)) << Hex(x);
  }
}

}  // namespace
