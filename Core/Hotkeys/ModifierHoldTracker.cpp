/*
 * Runs a small state machine over the held modifiers and tells the caller when to show or hide the
 * sheet. It has no timer: a hold completes only when update is called again with the same
 * modifiers after enough time.
 */
#include "Core/Hotkeys/ModifierHoldTracker.h"

#include <algorithm>

namespace pictrove {

ModifierHoldTracker::Output ModifierHoldTracker::update(HotkeyModifiers modifiers, double now) {
  using Kind = Phase::Kind;
  bool isTrigger = std::find(triggers.begin(), triggers.end(), modifiers) != triggers.end();
  // Releasing everything is the only way out of blocked, so this comes before the switch.
  if (modifiers.isEmpty()) {
    bool wasShowing = isShowing();
    phase = Phase::idle();
    return wasShowing ? Output::hide() : Output::none();
  }
  switch (phase.kind) {
    case Kind::idle:
      if (isTrigger) phase = Phase::holding(modifiers, now);
      return Output::none();
    case Kind::holding:
      if (modifiers == phase.modifiers) {
        // With a hold of 0.8 that began at 10.0, a call at 10.5 still waits and one at 11.0 shows.
        if (now - phase.since < holdDuration) return Output::none();
        phase = Phase::showing(modifiers);
        return Output::show(modifiers);
      }
      // A changed set restarts the clock if it is itself a trigger, so time held on another
      // combination does not count.
      phase = isTrigger ? Phase::holding(modifiers, now) : Phase::idle();
      return Output::none();
    case Kind::showing:
      // Further modifiers may join without closing the sheet; losing one of the shown set closes
      // it.
      if (modifiers.contains(phase.modifiers)) return Output::none();
      phase = Phase::blocked();
      return Output::hide();
    case Kind::blocked: return Output::none();
  }
  return Output::none();
}

ModifierHoldTracker::Output ModifierHoldTracker::keyPressed() {
  switch (phase.kind) {
    case Phase::Kind::holding: phase = Phase::blocked(); return Output::none();
    case Phase::Kind::showing: phase = Phase::blocked(); return Output::hide();
    default: return Output::none();
  }
}

}  // namespace pictrove
