/*
 * Builds one prompt from a fixed instruction, the trimmed question and, when it isn't empty, the
 * context, each part set off by a blank line.
 */
#include "Core/AI/AskAIPrompt.h"

#include "Core/Base/Unicode.h"

namespace pictrove::AskAIPrompt {

std::string make(std::string_view question, const std::optional<std::string>& context) {
  std::string prompt = "Answer the question about the attached screenshot. Reply in plain text.";
  prompt += "\n\nQuestion: " + Unicode::trimmed(question);
  if (context && !context->empty()) prompt += "\n\nContext about the screenshot:\n\n" + *context;
  return prompt;
}

}  // namespace pictrove::AskAIPrompt
