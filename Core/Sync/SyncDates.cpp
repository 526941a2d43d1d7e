/*
 * Converts dates to and from JSON numbers, choosing integer or floating form on writing.
 */
#include "Core/Sync/SyncDates.h"

#include <cmath>

namespace pictrove::SyncDates {

Json toJson(Date date) {
  constexpr double exactIntegers = 9007199254740992.0;  // 2^53
  double seconds = date.referenceSeconds();
  // The range test also guards the cast, which is undefined for a double outside 64 bits; 12.0
  // becomes 12, 12.5 stays a double.
  if (std::isfinite(seconds) && std::trunc(seconds) == seconds && std::fabs(seconds) <= exactIntegers)
    return static_cast<std::int64_t>(seconds);
  return seconds;
}

std::optional<Date> fromJson(const Json& v) {
  double seconds = 0;
  if (!json::read(v, seconds)) return std::nullopt;
  return Date::fromReferenceSeconds(seconds);
}

}  // namespace pictrove::SyncDates
