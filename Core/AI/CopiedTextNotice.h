#pragma once
// What the notice says once Copy Text has put a capture's text on the
// clipboard: what was copied, short enough to read at a glance.
#include <string>
#include <string_view>

namespace pictrove::CopiedTextNotice {

// "Copied “Invoice 2041 due Friday”" for one line; "Copied 4 lines, from
// “Invoice 2041 due Friday”" for more, from the first. The line shown has its
// spaces and tabs run together, its secrets hidden, and is cut after
// `shownCharacters` user-perceived characters, with "…".
inline constexpr std::size_t shownCharacters = 48;
std::string sentence(std::string_view text);

}  // namespace pictrove::CopiedTextNotice
