#pragma once
#include <string>

namespace pictrove {

// Whether an action is offered here: shown but unable to run (with the
// reason), not offered at all, or ready. Only `enabled` may run.
struct ActionAvailability {
  enum class Kind { disabled, hidden, enabled };

  Kind kind = Kind::hidden;
  std::string reason;  // disabled only

  static ActionAvailability disabled(std::string why) { return {Kind::disabled, std::move(why)}; }
  static ActionAvailability hidden() { return {Kind::hidden, {}}; }
  static ActionAvailability enabled() { return {Kind::enabled, {}}; }

  bool isEnabled() const { return kind == Kind::enabled; }

  friend bool operator==(const ActionAvailability&, const ActionAvailability&) = default;
};

}  // namespace pictrove
