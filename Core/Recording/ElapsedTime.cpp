/*
 * Formats a number of seconds as clock text, showing hours only from 3600 seconds on.
 */
#include "Core/Recording/ElapsedTime.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "Core/Base/Saturating.h"

namespace pictrove::ElapsedTime {

std::string format(double seconds) {
  // Negative, infinite and NaN times become 0. 3661.9 is floored to 3661 and gives "1:01:01".
  std::int64_t total = std::isfinite(seconds) ? std::max<std::int64_t>(0, Saturating::floored(seconds)) : 0;
  char text[64];
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%" PRId64 ":%02" PRId64 ":%02" PRId64, total / 3600, total / 60 % 60, total % 60);
  else
    std::snprintf(text, sizeof text, "%" PRId64 ":%02" PRId64, total / 60, total % 60);
  return text;
}

}  // namespace pictrove::ElapsedTime
