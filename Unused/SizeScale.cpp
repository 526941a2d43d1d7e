/*
 * Maps a position to a byte limit and back by interpolating between the logarithms of the two
 * ends, so equal moves multiply the limit by equal factors. The constructor keeps upper above
 * lower, which fraction needs for its divisor.
 */
#include "Unused/SizeScale.h"

#include <algorithm>
#include <cmath>

namespace pictrove::engine {

std::int64_t SizeScale::step(std::int64_t x) {
  if (x < 1000000) return 10000;
  if (x < 10000000) return 100000;
  if (x < 100000000) return 1000000;
  if (x < 1000000000) return 5000000;
  return 50000000;
}

std::int64_t SizeScale::snapUp(std::int64_t x) {
  std::int64_t s = step(x);
  return (x + s - 1) / s * s;
}

SizeScale::SizeScale(std::int64_t sourceBytes, std::int64_t minimumBytes) {
  lower = snapUp(std::max(minimumBytes, smallestLimit));
  std::int64_t down = sourceBytes / step(sourceBytes) * step(sourceBytes);
  // A small source still gets a range: with lower at 50000, upper is at least snapUp(1050000),
  // which is 1100000.
  upper = std::max(down, snapUp(lower + 1000000));
}

std::int64_t SizeScale::bytes(double t) const {
  if (t >= 1) return upper;
  // Negated so that NaN becomes 0 too.
  if (!(t > 0)) t = 0;
  double v = std::exp(std::log(double(lower)) + (std::log(double(upper)) - std::log(double(lower))) * t);
  auto n = std::int64_t(std::llround(v));
  n = n / step(n) * step(n);
  return std::min(std::max(n, lower), upper);
}

double SizeScale::fraction(std::int64_t b) const {
  std::int64_t c = std::min(std::max(b, lower), upper);
  return (std::log(double(c)) - std::log(double(lower))) / (std::log(double(upper)) - std::log(double(lower)));
}

}  // namespace pictrove::engine
