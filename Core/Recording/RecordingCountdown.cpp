/*
 * Formats a countdown's length and lists its numbers: 3 gives "3 s" and the ticks 3, 2, 1.
 */
#include "Core/Recording/RecordingCountdown.h"

namespace pictrove::RecordingCountdown {

std::string title(std::int64_t seconds) {
  if (seconds == 0) return "Off";
  return std::to_string(seconds) + " s";
}

std::vector<std::int64_t> ticks(std::int64_t seconds) {
  std::vector<std::int64_t> out;
  for (std::int64_t n = seconds; n >= 1; --n) out.push_back(n);
  return out;
}

}  // namespace pictrove::RecordingCountdown
