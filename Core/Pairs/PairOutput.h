#pragma once
#include <string>
#include <string_view>

namespace pictrove::PairOutput {

// "<after name without extension> before and after"; "Capture" stands in for
// an empty name.
std::string baseName(std::string_view afterFileName);

// A Markdown heading and image link to the saved pair.
std::string markdown(std::string_view file, bool gif);

}  // namespace pictrove::PairOutput
