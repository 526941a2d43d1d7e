#pragma once
#include <string>

namespace pictrove {

// One key press as the clicks-and-keys overlay shows it.
struct KeystrokePiece {
  std::string text;
  bool isTyping = false;  // a typed character that may join the previous one; false for a shortcut label

  friend bool operator==(const KeystrokePiece&, const KeystrokePiece&) = default;
};

}  // namespace pictrove
