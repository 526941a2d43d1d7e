#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace pictrove::ShellQuote {

// `text` as one single-quoted POSIX shell word, whatever it holds; each
// single quote inside becomes '\'' and the empty text gives ''.
std::string quote(std::string_view text);

// Each text quoted, joined by single spaces.
std::string join(const std::vector<std::string>& texts);

}  // namespace pictrove::ShellQuote
