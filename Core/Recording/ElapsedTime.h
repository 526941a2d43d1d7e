#pragma once
#include <string>

namespace pictrove::ElapsedTime {

// The running time of a recording: "0:05", "59:59", "1:00:00", "25:03:07".
std::string format(double seconds);

}  // namespace pictrove::ElapsedTime
