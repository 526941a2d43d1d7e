#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace pictrove::ReproText {

inline constexpr std::size_t maximumLength = 60;

// An element or window title as steps show it: straight double quotes become
// apostrophes, white space collapses, and a long name ends in "…".
std::optional<std::string> name(const std::optional<std::string>& text);

}  // namespace pictrove::ReproText
