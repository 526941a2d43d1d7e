/*
 * Measures running time as time since the start minus ended pauses, with a current pause freezing
 * the end point.
 */
#include "Core/Recording/RecordingClock.h"

#include <algorithm>

namespace pictrove {

void RecordingClock::pause(Date now) {
  if (pausedAt) return;
  pausedAt = std::max(now, startedAt);
}

void RecordingClock::resume(Date now) {
  if (!pausedAt) return;
  double length = now.secondsSince(*pausedAt);
  // A clock that stepped back must not shrink the total.
  if (length > 0) pausedTotal += length;
  pausedAt.reset();
}

double RecordingClock::elapsed(Date now) const {
  Date end = pausedAt.value_or(now);
  double result = end.secondsSince(startedAt) - pausedTotal;
  return result > 0 ? result : 0;
}

}  // namespace pictrove
