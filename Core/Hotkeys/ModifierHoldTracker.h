#pragma once
// Decides from the held modifier keys when the shortcut cheat sheet shows:
// a trigger combination held long enough opens it; releasing one of its keys
// or pressing any other key closes it, and nothing opens it again until every
// modifier is released.
#include <vector>

#include "Core/Hotkeys/HotkeyModifiers.h"

namespace pictrove {

struct ModifierHoldTracker {
  struct Phase {
    enum class Kind { holding, showing, idle, blocked };
    Kind kind = Kind::idle;
    HotkeyModifiers modifiers;  // holding, showing
    double since = 0;           // holding: when the hold began

    static Phase holding(HotkeyModifiers m, double since) { return {Kind::holding, m, since}; }
    static Phase showing(HotkeyModifiers m) { return {Kind::showing, m, 0}; }
    static Phase idle() { return {}; }
    static Phase blocked() { return {Kind::blocked, {}, 0}; }

    friend bool operator==(const Phase&, const Phase&) = default;
  };

  struct Output {
    enum class Kind { show, none, hide };
    Kind kind = Kind::none;
    HotkeyModifiers modifiers;  // show: the combination to highlight

    static Output show(HotkeyModifiers m) { return {Kind::show, m}; }
    static Output none() { return {}; }
    static Output hide() { return {Kind::hide, {}}; }

    friend bool operator==(const Output&, const Output&) = default;
  };

  static constexpr double defaultHoldDuration = 0.8;

  std::vector<HotkeyModifiers> triggers;  // a held set must equal one exactly
  double holdDuration = defaultHoldDuration;
  Phase phase;

  ModifierHoldTracker(std::vector<HotkeyModifiers> triggers, double holdDuration)
      : triggers(std::move(triggers)), holdDuration(holdDuration) {}

  bool isShowing() const { return phase.kind == Phase::Kind::showing; }

  // `now` is in seconds on a clock that only moves forward.
  Output update(HotkeyModifiers modifiers, double now);
  // Every key press that is not a modifier key.
  Output keyPressed();

  friend bool operator==(const ModifierHoldTracker&, const ModifierHoldTracker&) = default;
};

}  // namespace pictrove
