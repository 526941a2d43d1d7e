#pragma once
// The sliding one-minute window over the requests of all agents together.
#include <optional>
#include <vector>

#include "Core/Base/Date.h"

namespace pictrove {

class AgentRateLimiter {
 public:
  static constexpr double window = 60;  // seconds

  // Nothing when the request at `now` is admitted (and recorded); otherwise
  // the whole seconds to wait, at least 1. A refused request is not recorded,
  // so retrying does not lengthen the wait. `perMinute` below 1 counts as 1.
  std::optional<double> admit(Date now, int perMinute);

  void reset() { recent_.clear(); }

 private:
  std::vector<Date> recent_;  // admitted requests, oldest first
};

}  // namespace pictrove
