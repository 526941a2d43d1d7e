#pragma once
// What a logged click names of the element under it.
#include <optional>
#include <string>
#include <vector>

#include "Core/Capture/AccessibilityNode.h"

namespace pictrove {

struct ReproElement {
  std::optional<std::string> role;
  std::optional<std::string> subrole;
  std::optional<std::string> title;

  // Mute pieces (text, pictures, groups) borrow the label of the nearest of
  // up to three ancestors, since the person clicked the control around them.
  // `chain` runs deepest first; an unlabelled element keeps its own role.
  static ReproElement labelled(const std::vector<AccessibilityNode>& chain);

  friend bool operator==(const ReproElement&, const ReproElement&) = default;
};

}  // namespace pictrove
