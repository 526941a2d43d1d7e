#pragma once
// The prompt of Ask AI: a question about one screenshot, sent with the image.
#include <optional>
#include <string>
#include <string_view>

namespace pictrove::AskAIPrompt {

// The context (a markdown description of the capture) is added unchanged when
// it has any character at all.
std::string make(std::string_view question, const std::optional<std::string>& context);

}  // namespace pictrove::AskAIPrompt
