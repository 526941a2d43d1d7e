#pragma once
#include <cmath>
#include <cstdint>

namespace pictrove::Rounding {

// To the nearest whole number, halves away from zero (2.5 → 3, -2.5 → -3).
inline double rounded(double v) { return std::round(v); }
inline std::int64_t roundedInt(double v) { return static_cast<std::int64_t>(std::llround(v)); }

inline double clamped(double v, double low, double high) { return v < low ? low : (v > high ? high : v); }
inline std::int64_t clamped(std::int64_t v, std::int64_t low, std::int64_t high) {
  return v < low ? low : (v > high ? high : v);
}

}  // namespace pictrove::Rounding
