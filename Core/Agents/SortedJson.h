#pragma once
// The JSON text agents and other programs read: keys sorted, "/" written as it
// is. nlohmann::json keeps object keys sorted by their bytes.
#include <string>

#include <nlohmann/json.hpp>

namespace pictrove::SortedJson {

// No whitespace at all; "{}" when the value cannot be written.
std::string compact(const nlohmann::json& value);

// One member per line, two spaces of indent per level and a space on each side
// of the colon; "{}" when the value cannot be written.
std::string pretty(const nlohmann::json& value);

}  // namespace pictrove::SortedJson
