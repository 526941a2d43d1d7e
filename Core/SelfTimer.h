#pragma once
#include <array>
#include <cstdint>

namespace pictrove::SelfTimer {

// Delays in seconds, in the order the settings offer them.
inline constexpr std::array choices{0, 3, 5, 10};

// 3, 5 and 10 stay; every other value is off.
constexpr int normalized(std::int64_t seconds) {
  return seconds == 3 || seconds == 5 || seconds == 10 ? static_cast<int>(seconds) : 0;
}

}  // namespace pictrove::SelfTimer
