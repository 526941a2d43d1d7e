#pragma once
// Whole numbers from doubles that may be out of range: not a number gives 0
// and the ends of the 64-bit range hold, so no conversion is undefined.
#include <cmath>
#include <cstdint>
#include <limits>

namespace pictrove::Saturating {

inline std::int64_t toInt64(double v) {
  if (std::isnan(v)) return 0;
  if (v <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  if (v >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(v);
}

// Nearest, halves away from zero.
inline std::int64_t rounded(double v) { return toInt64(std::round(v)); }

inline std::int64_t floored(double v) { return toInt64(std::floor(v)); }

}  // namespace pictrove::Saturating
