#pragma once
// The instructions and the prompt of Explain This Error, for error text read
// from an area of the screen.
#include <optional>
#include <string>
#include <string_view>

namespace pictrove::ExplainError {

inline constexpr std::size_t maximumText = 6000;  // characters of error text in a prompt

inline constexpr std::string_view instructions =
    "You explain software errors to the developer who hit them. The text was read from a screenshot of an error "
    "dialog, a log or a stack trace, so it may have small reading mistakes. Reply in plain text with exactly two "
    "short parts: \"Likely cause:\" (one to three sentences) and \"Fix:\" (concrete steps, a short numbered list). "
    "Name the file, function or setting when the text shows it. If the text isn't an error, say so in one sentence.";

// Sensitive text hidden, blank lines and outer blanks dropped, cut to
// `maximumText` characters; nothing when fewer than three letters remain.
std::optional<std::string> prompt(std::string_view recognizedText);

}  // namespace pictrove::ExplainError
