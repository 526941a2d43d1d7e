#pragma once
#include <string>

#include "Core/Hotkeys/HotkeyIssue.h"

namespace pictrove {

// A problem of a shortcut recorded for an action.
struct ActionHotkeyIssue {
  enum class Kind { shortcut, usedBy, paletteKey };

  Kind kind = Kind::paletteKey;
  HotkeyIssue issue;  // shortcut: the general problem
  std::string title;  // usedBy: the global action or row that has the shortcut

  static ActionHotkeyIssue shortcut(HotkeyIssue general) { return {Kind::shortcut, std::move(general), {}}; }
  static ActionHotkeyIssue usedBy(std::string owner) { return {Kind::usedBy, {}, std::move(owner)}; }
  static ActionHotkeyIssue paletteKey() { return {}; }

  std::string message() const;

  friend bool operator==(const ActionHotkeyIssue&, const ActionHotkeyIssue&) = default;
};

}  // namespace pictrove
