#pragma once
// Running time of a recording that can be paused; the caller passes the time.
#include <optional>

#include "Core/Base/Date.h"

namespace pictrove {

struct RecordingClock {
  Date startedAt;
  std::optional<Date> pausedAt;  // when the current pause began
  double pausedTotal = 0;        // seconds spent in pauses that have ended

  explicit RecordingClock(Date startedAt) : startedAt(startedAt) {}

  bool isPaused() const { return pausedAt.has_value(); }

  // A second pause keeps the first pause's time.
  void pause(Date now);
  // Does nothing while running.
  void resume(Date now);
  // Stands still while paused; never below 0.
  double elapsed(Date now) const;

  friend bool operator==(const RecordingClock&, const RecordingClock&) = default;
};

}  // namespace pictrove
