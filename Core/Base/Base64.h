#pragma once
// Standard base64: alphabet A-Z a-z 0-9 + /, padded with "=", no line breaks.
#include <optional>
#include <string>
#include <string_view>

namespace pictrove::Base64 {

std::string encode(std::string_view bytes);

// Nullopt for anything but padded standard base64 (a length that is not a
// multiple of 4, a character outside the alphabet, misplaced padding).
std::optional<std::string> decode(std::string_view text);

}  // namespace pictrove::Base64
