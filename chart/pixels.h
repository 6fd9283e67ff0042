// Client pixel coordinates from the 64-bit integer and floating-point arithmetic of the chart.
#pragma once

#include <cstdint>

// Keeps the low 32 bits: pixel arithmetic wraps around like the 32-bit integers it models.
inline int WrapPixel(std::int64_t value) {
  return static_cast<int>(static_cast<std::uint32_t>(value));
}

// Truncates toward zero to 64 bits and keeps the low 32; infinite, not-a-number and values
// beyond the 64-bit range give 0.
inline int PixelFromDouble(double value) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (!(value > -kTwoTo63 && value < kTwoTo63)) return 0;  // also not-a-number
  return WrapPixel(static_cast<std::int64_t>(value));
}
