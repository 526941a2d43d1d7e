#pragma once
// Trimming of horizontal blanks only: the Unicode space separators and the
// tab. Line breaks stay, so a name typed with a trailing newline still fails
// where a rule wants it to.
#include <string>
#include <string_view>

namespace pictrove::SpacesAndTabs {

bool isBlank(char32_t c);

std::string trimmed(std::string_view text);

}  // namespace pictrove::SpacesAndTabs
