/*
 * Reads an agent's word as a label or a file path, and describes the result in words.
 */
#include "Core/Pairs/PairInput.h"

#include "Core/Base/FilePath.h"
#include "Core/Base/Unicode.h"

namespace pictrove {

PairInput PairInput::fromArgument(std::string_view argument) {
  std::string lowered = Unicode::lowercased(argument);
  if (lowered == "last-before") return labelled(AgentCaptureLabel::before);
  if (lowered == "last-after") return labelled(AgentCaptureLabel::after);
  // Passes on the original, not the lowered copy, since letter case can matter in a path.
  return file(std::string(argument));
}

std::string PairInput::description() const {
  if (const auto* path = std::get_if<std::string>(&value)) return FilePath::lastComponent(*path);
  // With the path ruled out, the label is the one alternative left for std::get.
  return "your last capture labelled " + std::string(toString(std::get<AgentCaptureLabel>(value)));
}

}  // namespace pictrove
