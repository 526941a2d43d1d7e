/*
 * Judges whether a shortcut can serve an action. Two fixed tables, built on first use, name the
 * shortcuts that screenshot tools and the desktop take, and a candidate is looked up in both by
 * its exact key and modifiers. Checking one candidate also compares it with the other actions'
 * shortcuts; checking a whole set repeats that for each entry against the set itself.
 */
#include "Core/Hotkeys/HotkeyRules.h"

#include "Core/Hotkeys/HotkeyKey.h"

namespace pictrove::HotkeyRules {

namespace {

struct Entry {
  HotkeyModifiers modifiers;
  const char* key;
  const char* name;
};

std::map<Hotkey, std::string> makeTable(std::initializer_list<Entry> entries) {
  std::map<Hotkey, std::string> out;
  // The lookup result is used without a null check, so each entry's key must be a name, alias or
  // symbol that HotkeyKey knows. If two entries had the same shortcut, emplace would keep the
  // first name.
  for (const auto& e : entries) out.emplace(Hotkey{HotkeyKey::named(e.key)->code, e.modifiers}, e.name);
  return out;
}

constexpr HotkeyModifiers control = HotkeyModifiers::control();
constexpr HotkeyModifiers option = HotkeyModifiers::option();
constexpr HotkeyModifiers shift = HotkeyModifiers::shift();
constexpr HotkeyModifiers command = HotkeyModifiers::command();

}  // namespace

const std::map<Hotkey, std::string>& systemScreenshotShortcuts() {
  static const auto table = makeTable({
      {shift | command, "3", "Save picture of screen"},
      {shift | command, "4", "Save picture of selected area"},
      {shift | command, "5", "Screenshot and recording options"},
      {control | shift | command, "3", "Copy picture of screen"},
      {control | shift | command, "4", "Copy picture of selected area"},
  });
  return table;
}

const std::map<Hotkey, std::string>& otherSystemShortcuts() {
  // Command is Super in a global shortcut.
  static const auto table = makeTable({
      {command, "space", "switching input sources"},
      {control, "space", "switching input methods"},
      {command, "tab", "switching apps"},
      {command, "`", "switching an app's windows"},
      {option, "tab", "switching windows"},
      {command, "a", "showing apps"},
      {command, "l", "locking the screen"},
      {command, "h", "hiding the window"},
      {command, "v", "the notification list"},
      {command, "up", "maximizing the window"},
      {command, "down", "restoring the window"},
      {command, "left", "tiling the window"},
      {command, "right", "tiling the window"},
      {option, "f2", "running a command"},
      {option, "f4", "closing the window"},
      {control | option, "t", "opening a terminal"},
      {control | option, "left", "switching workspaces"},
      {control | option, "right", "switching workspaces"},
      {control, "c", "Copy"},
      {control, "v", "Paste"},
      {control, "x", "Cut"},
      {control, "z", "Undo"},
      {control, "a", "Select All"},
      {control, "s", "Save"},
      {control, "f", "Find"},
      {control, "w", "Close"},
      {control, "q", "Quit"},
  });
  return table;
}

std::vector<HotkeyIssue> issues(const Hotkey& candidate, HotkeyAction action,
                                const std::map<HotkeyAction, Hotkey>& current) {
  std::vector<HotkeyIssue> out;
  const HotkeyModifiers m = candidate.modifiers;
  // Shift alone does not count as a modifier here, because Shift+A is ordinary typing. Shift+F5
  // still passes, since F5 may stand alone. A code outside the key table cannot stand alone and
  // gets the issue too.
  if (!m.contains(control) && !m.contains(option) && !m.contains(command)) {
    const HotkeyKey* key = HotkeyKey::forCode(candidate.keyCode);
    if (!key || !key->standsAlone()) out.push_back(HotkeyIssue::needsModifier());
  }
  // The two tables share no shortcut, so a candidate gets at most one issue from this lookup and
  // the next.
  if (auto it = systemScreenshotShortcuts().find(candidate); it != systemScreenshotShortcuts().end())
    out.push_back(HotkeyIssue::systemScreenshot(it->second));
  if (auto it = otherSystemShortcuts().find(candidate); it != otherSystemShortcuts().end())
    out.push_back(HotkeyIssue::system(it->second));
  for (HotkeyAction other : allCases<HotkeyAction>()) {
    // An action's own present shortcut is no duplicate, so checking it again unchanged raises
    // nothing here.
    if (other == action) continue;
    if (auto it = current.find(other); it != current.end() && it->second == candidate)
      out.push_back(HotkeyIssue::duplicate(other));
  }
  return out;
}

std::map<HotkeyAction, std::vector<HotkeyIssue>> conflicts(const std::map<HotkeyAction, Hotkey>& shortcuts) {
  std::map<HotkeyAction, std::vector<HotkeyIssue>> out;
  for (const auto& [action, hotkey] : shortcuts) {
    // The set serves as its own `current`, so when two actions share a shortcut both appear in the
    // result, each naming the other.
    auto found = issues(hotkey, action, shortcuts);
    if (!found.empty()) out.emplace(action, std::move(found));
  }
  return out;
}

}  // namespace pictrove::HotkeyRules
