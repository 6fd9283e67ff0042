// Sine, cosine and arc cosine correctly rounded: the double nearest the exact value, whatever
// the system. They are worked out in pairs of doubles to about 2^-100 of the value, with
// nothing but the four operations and the square root, which IEEE arithmetic rounds alike on
// every machine, so every build that uses them gets the same bits. glibc's own functions, which
// the 64-bit Linux build keeps, give the nearest double too on all but very rare arguments.
#pragma once

#include <cmath>

double RoundedSin(double x);
// Both at once, for the cost of about one.
void RoundedSinCos(double x, double* sine, double* cosine);
double RoundedCos(double x);
// NaN outside [-1, 1].
double RoundedAcos(double x);

// The trigonometry the track's metrics use: the C library's on 64-bit Linux, whose figures
// stay as they always were, the rounded functions on every other build (Windows' runtimes and
// 32-bit glibc each round their own way).
#if TRACKCHART_ROUNDED_TRIG
inline void TrackSinCos(double x, double* sine, double* cosine) {
  RoundedSinCos(x, sine, cosine);
}
inline double TrackCos(double x) {
  return RoundedCos(x);
}
inline double TrackAcos(double x) {
  return RoundedAcos(x);
}
#else
inline void TrackSinCos(double x, double* sine, double* cosine) {
  *sine = std::sin(x);
  *cosine = std::cos(x);
}
inline double TrackCos(double x) {
  return std::cos(x);
}
inline double TrackAcos(double x) {
  return std::acos(x);
}
#endif
