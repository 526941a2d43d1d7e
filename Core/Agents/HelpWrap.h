#pragma once
// Help text fitted to a terminal's width: long lines break between words,
// and a line's continuation starts under its description (the text after the
// first run of two spaces, as in "  shot  Take a screenshot.") or under its
// own indentation. Every word is kept whole; one wider than the room stands
// alone on its line.
#include <cstddef>
#include <string>
#include <string_view>

namespace pictrove::HelpWrap {

// The width used when the output is no terminal.
inline constexpr std::size_t defaultWidth = 80;

std::string wrapped(std::string_view text, std::size_t width);

}  // namespace pictrove::HelpWrap
