#pragma once
#include <string>
#include <string_view>

namespace pictrove::ReproMarkdown {

// A backslash before each of \ ` * _ [ ] < > |.
std::string escape(std::string_view text);

// Inline code with a fence longer than any run of backticks inside.
std::string code(std::string_view text);

}  // namespace pictrove::ReproMarkdown
