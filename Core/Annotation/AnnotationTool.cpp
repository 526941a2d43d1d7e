/*
 * Finds a tool by lowercasing the typed character and comparing it with each tool's shortcut
 * letter.
 */
#include "Core/Annotation/AnnotationTool.h"

#include "Core/Base/Unicode.h"

namespace pictrove {

std::optional<AnnotationTool> toolForShortcut(std::string_view character) {
  std::string lowered = Unicode::lowercased(character);
  // Empty input, or a lowercase form longer than one byte, picks no tool.
  if (lowered.size() != 1) return std::nullopt;
  for (auto tool : allCases<AnnotationTool>())
    if (shortcut(tool) == lowered.front()) return tool;
  return std::nullopt;
}

}  // namespace pictrove
