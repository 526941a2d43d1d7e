#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pictrove::RecordingCountdown {

// "Off" for 0, otherwise "3 s".
std::string title(std::int64_t seconds);

// From `seconds` down to 1; empty for 0 or less.
std::vector<std::int64_t> ticks(std::int64_t seconds);

}  // namespace pictrove::RecordingCountdown
