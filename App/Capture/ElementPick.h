#pragma once
#include <optional>

#include "Core/Capture/ElementTarget.h"
#include "Core/Capture/WindowCandidate.h"

namespace pictrove {

// The element picker's answer: what was picked, and the window that was
// under the pointer then.
struct ElementPick {
  ElementTarget target;
  std::optional<WindowCandidate> window;
};

}  // namespace pictrove
