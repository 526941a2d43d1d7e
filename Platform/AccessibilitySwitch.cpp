#include "Platform/AccessibilitySwitch.h"

#include "Platform/AccessibilityStatus.h"

namespace pictrove {

AccessibilitySwitch::~AccessibilitySwitch() { putBack(); }

void AccessibilitySwitch::hold(const std::string& user, bool needed) {
  bool wasHeld = isHeld();
  if (needed) users_.insert(user);
  else users_.erase(user);
  if (!wasHeld && isHeld()) {
    std::optional<bool> enabled = status_.isEnabled();
    // Already on, by a screen reader or the person: theirs to turn off.
    if (enabled && !*enabled) turnedOn_ = status_.setEnabled(true);
  } else if (wasHeld && !isHeld()) {
    putBack();
  }
}

void AccessibilitySwitch::putBack() {
  if (!turnedOn_) return;
  turnedOn_ = false;
  // Someone else may have wanted it since; only our own switching is undone.
  if (status_.isEnabled().value_or(false)) status_.setEnabled(false);
}

}  // namespace pictrove
