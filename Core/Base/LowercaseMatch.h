#pragma once
// Names matched without letter case: the full lower-case mapping, compared by
// canonical equivalence (a precomposed and a decomposed accent match).
#include <string>
#include <string_view>

#include "Core/Base/Unicode.h"

namespace pictrove::LowercaseMatch {

inline std::string key(std::string_view text) { return Unicode::nfc(Unicode::lowercased(text)); }

inline bool same(std::string_view a, std::string_view b) { return key(a) == key(b); }

}  // namespace pictrove::LowercaseMatch
