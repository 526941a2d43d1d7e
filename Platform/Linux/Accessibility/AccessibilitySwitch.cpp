#include "Platform/Linux/Accessibility/AccessibilitySwitch.h"

#include "Background/Background.h"
#include "Platform/AccessibilityStatus.h"

namespace pictrove {

AccessibilitySwitch::AccessibilitySwitch(std::shared_ptr<AccessibilityStatus> status)
    : session_(std::make_shared<Session>(Session{std::move(status)})) {}

AccessibilitySwitch::~AccessibilitySwitch() {
  if (isHeld()) putBack();
}

void AccessibilitySwitch::hold(const std::string& user, bool needed) {
  bool wasHeld = isHeld();
  if (needed) users_.insert(user);
  else users_.erase(user);
  if (!wasHeld && isHeld()) turnOn();
  else if (wasHeld && !isHeld()) putBack();
}

void AccessibilitySwitch::turnOn() {
  Background::run(Background::lane(lane), [session = session_] {
    std::optional<bool> enabled = session->status->isEnabled();
    // Already on, by a screen reader or the person: theirs to turn off.
    if (enabled && !*enabled) session->turnedOn = session->status->setEnabled(true);
  });
}

void AccessibilitySwitch::putBack() {
  Background::run(Background::lane(lane), [session = session_] {
    if (!session->turnedOn) return;
    session->turnedOn = false;
    // Someone else may have wanted it since; only our own switching is undone.
    if (session->status->isEnabled().value_or(false)) session->status->setEnabled(false);
  });
}

}  // namespace pictrove
