#pragma once
#include "Core/Capture/AccessibilityNode.h"
#include "Core/Capture/WindowCandidate.h"

namespace pictrove {

// What the element picker highlights: an element (its frame already clipped to
// its window), a whole window, or nothing. Only the fields of the kind are set.
struct ElementTarget {
  enum class Kind { element, window, nothing };

  Kind kind = Kind::nothing;
  Rect frame;
  AccessibilityNode node;
  WindowCandidate window;

  static ElementTarget element(Rect frame, AccessibilityNode node) {
    return {Kind::element, frame, std::move(node), {}};
  }
  static ElementTarget ofWindow(WindowCandidate window) { return {Kind::window, {}, {}, std::move(window)}; }
  static ElementTarget nothing() { return {}; }

  friend bool operator==(const ElementTarget&, const ElementTarget&) = default;
};

}  // namespace pictrove
