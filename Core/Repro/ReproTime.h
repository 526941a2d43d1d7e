#pragma once
#include <string>

namespace pictrove::ReproTime {

// A video time: "1:05" below an hour, "1:02:05" from an hour on.
std::string text(double seconds);

}  // namespace pictrove::ReproTime
