#include "Core/Repro/ReproTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pictrove::ReproTime {

std::string text(double seconds) {
  long long whole = 0;
  // Beyond any recording's length the value is clamped rather than overflowed.
  if (std::isfinite(seconds) && seconds > 0) whole = static_cast<long long>(std::floor(std::min(seconds, 9.0e15)));
  char buffer[48];
  if (whole < 3600)
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld", whole / 60, whole % 60);
  else
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  return buffer;
}

}  // namespace pictrove::ReproTime
