#pragma once
#include <string>

#include "Core/Hotkeys/HotkeyAction.h"

namespace pictrove {

// A problem of a candidate global shortcut. Only a screenshot tool's shortcut
// merely warns; every other problem keeps the shortcut from being stored.
struct HotkeyIssue {
  enum class Kind { duplicate, systemScreenshot, system, needsModifier };

  Kind kind = Kind::needsModifier;
  HotkeyAction action = HotkeyAction::captureArea;  // duplicate: the action that has it
  std::string name;                                 // systemScreenshot, system: what the shortcut does

  static HotkeyIssue duplicate(HotkeyAction owner) { return {Kind::duplicate, owner, {}}; }
  static HotkeyIssue systemScreenshot(std::string shortcutName) {
    return {Kind::systemScreenshot, HotkeyAction::captureArea, std::move(shortcutName)};
  }
  static HotkeyIssue system(std::string shortcutName) {
    return {Kind::system, HotkeyAction::captureArea, std::move(shortcutName)};
  }
  static HotkeyIssue needsModifier() { return {}; }

  std::string message() const;
  bool blocksSaving() const { return kind != Kind::systemScreenshot; }

  friend bool operator==(const HotkeyIssue&, const HotkeyIssue&) = default;
};

}  // namespace pictrove
