/*
 * Capitalizes a raw value by ASCII arithmetic, so it must start lower-case.
 */
#include "Core/Annotation/AnnotationColor.h"

namespace pictrove {

std::string title(AnnotationColor color) {
  std::string text(toString(color));
  if (!text.empty()) text.front() = static_cast<char>(text.front() - 'a' + 'A');
  return text;
}

}  // namespace pictrove
