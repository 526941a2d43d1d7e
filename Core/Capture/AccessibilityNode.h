#pragma once
#include <optional>
#include <string>

#include "Core/Base/Geometry.h"

namespace pictrove {

// One element of an accessibility ancestry.
struct AccessibilityNode {
  // Role names are the ones ElementPicking knows ("AXButton", ...); the
  // platform maps its own roles onto them with ElementPicking::mappedRole.
  std::string role;
  std::optional<std::string> subrole;
  std::optional<std::string> name;
  // Quartz points.
  Rect frame;

  friend bool operator==(const AccessibilityNode&, const AccessibilityNode&) = default;
};

}  // namespace pictrove
