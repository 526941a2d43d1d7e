/*
 * Turns recognised error text into a prompt, or nothing when too little is left.
 */
#include "Core/AI/ExplainError.h"

#include "Core/AI/SensitiveTextDetector.h"
#include "Core/Base/Unicode.h"
#include "Core/Base/Whitespace.h"

namespace pictrove::ExplainError {

std::optional<std::string> prompt(std::string_view recognizedText) {
  // Secrets are hidden before the cut, as a shortened key may go unrecognised.
  std::string text = Whitespace::nonEmptyLines(SensitiveTextDetector::redacted(recognizedText, "[hidden]"));
  if (Unicode::letterCount(text) < 3) return std::nullopt;
  return "Error text:\n" + Unicode::prefixGraphemes(text, maximumText);
}

}  // namespace pictrove::ExplainError
