#pragma once
// Inline Markdown of a notes line as rich text for a label: emphasis
// (*a*, _a_), strong emphasis (**a**, __a__), code (`a`) and links to https
// addresses ([a](https://…)). Everything else is text, escaped, so a line
// can never add markup of its own; a link to any other scheme keeps only its
// words.
#include <string>
#include <string_view>

namespace pictrove::InlineMarkdown {

std::string html(std::string_view line);

}  // namespace pictrove::InlineMarkdown
