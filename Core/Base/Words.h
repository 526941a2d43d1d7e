#pragma once
// Text split at white space: a user-perceived character is white space when
// its first code point is (line breaks included).
#include <string>
#include <string_view>
#include <vector>

namespace pictrove::Words {

// The pieces between runs of white space, empty pieces dropped.
std::vector<std::string> split(std::string_view text);

// The pieces joined with single spaces: runs collapse, both ends vanish.
std::string collapsed(std::string_view text);

// `pieces` with `separator` between neighbours.
std::string joined(const std::vector<std::string>& pieces, std::string_view separator = " ");

}  // namespace pictrove::Words
