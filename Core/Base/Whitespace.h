#pragma once
// The narrower white-space sets text rules distinguish: spaces without line
// breaks, and line breaks alone.
#include <string>
#include <string_view>
#include <vector>

namespace pictrove::Whitespace {

// Space separators (Zs) and the tab.
bool isSpace(char32_t c);

// LF, VT, FF, CR, NEL, line and paragraph separators.
bool isLineBreak(char32_t c);

// `text` without spaces and tabs at either end; line breaks stay.
std::string trimmedSpaces(std::string_view text);

// The lines of `text`, split at every line break, CR LF counting as one.
std::vector<std::string> lines(std::string_view text);

// The lines of `text` trimmed of spaces and tabs, empty ones dropped, joined
// with single line feeds.
std::string nonEmptyLines(std::string_view text);

}  // namespace pictrove::Whitespace
