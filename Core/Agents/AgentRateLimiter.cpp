#include "Core/Agents/AgentRateLimiter.h"

#include <algorithm>
#include <cmath>

namespace pictrove {

std::optional<double> AgentRateLimiter::admit(Date now, int perMinute) {
  // A date from the future appears when the clock was set back; it is dropped.
  std::erase_if(recent_, [&](Date d) {
    double age = now.secondsSince(d);
    return age >= window || age < 0;
  });
  const std::size_t limit = perMinute < 2 ? 1 : static_cast<std::size_t>(perMinute);
  if (recent_.size() >= limit) return std::max(1.0, std::ceil(window - now.secondsSince(recent_.front())));
  recent_.push_back(now);
  return std::nullopt;
}

}  // namespace pictrove
