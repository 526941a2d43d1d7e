#pragma once
// Older spelling of the spaces-and-tabs trim in Core/Whitespace.h; kept so
// callers written against it still build.
#include <string>
#include <string_view>

#include "Core/Base/Whitespace.h"

namespace pictrove::SpacesAndTabs {

inline bool isBlank(char32_t c) { return Whitespace::isSpace(c); }

inline std::string trimmed(std::string_view text) { return Whitespace::trimmedSpaces(text); }

}  // namespace pictrove::SpacesAndTabs
