/*
 * Answers which actions are on and which of their shortcuts are in force, and converts both to and
 * from JSON. The catalogue decides what counts: an id it lacks gets no active shortcut, and toJson
 * writes no shortcut for it. fromJson walks the catalogue rather than the stored object, so a
 * shortcut stored under an unknown id is not read back.
 */
#include "Core/Actions/ActionPreferences.h"

#include <vector>

namespace pictrove {

bool ActionPreferences::isOn(const ActionID& id) const {
  // The row's own rule wins over the set, so a stored id of such a row has no effect.
  if (const AppAction* row = ActionCatalog::action(id); row && !row->canTurnOff) return true;
  return !disabled.contains(id);
}

void ActionPreferences::set(const ActionID& id, bool on) {
  if (on) {
    disabled.erase(id);
  } else {
    disabled.insert(id);
  }
}

std::map<ActionID, Hotkey> ActionPreferences::activeHotkeys() const {
  std::map<ActionID, Hotkey> out;
  for (const auto& [id, hotkey] : hotkeys) {
    const AppAction* row = ActionCatalog::action(id);
    if (row && row->takesHotkey() && isOn(id)) out.emplace(id, hotkey);
  }
  return out;
}

void ActionPreferences::dropHotkeys(const std::map<HotkeyAction, Hotkey>& usedBy) {
  std::erase_if(hotkeys, [&](const auto& entry) {
    for (const auto& [slot, global] : usedBy)
      if (global == entry.second) return true;
    return false;
  });
}

Json ActionPreferences::toJson() const {
  Json out = Json::object();
  Json ids = Json::array();
  for (const ActionID& id : disabled) ids.push_back(id.rawValue);  // the set is in byte order
  out["disabled"] = std::move(ids);
  Json shortcuts = Json::object();
  for (const AppAction& row : ActionCatalog::all()) {
    if (!row.takesHotkey()) continue;
    if (auto it = hotkeys.find(row.id); it != hotkeys.end()) {
      shortcuts[row.id.rawValue] = it->second.description();
    } else if (row.defaultHotkey) {
      // The empty text records that the default was removed; with no member at all, fromJson could
      // give the default back.
      shortcuts[row.id.rawValue] = "";
    }
  }
  out["hotkeys"] = std::move(shortcuts);
  return out;
}

std::optional<ActionPreferences> ActionPreferences::fromJson(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  ActionPreferences out;
  // A new value starts with the defaults, and here each must first pass the test for a taken
  // shortcut.
  out.hotkeys.clear();

  if (const Json* ids = json::member(v, "disabled"); ids && ids->is_array())
    for (const Json& element : *ids)
      if (element.is_string()) out.disabled.insert(ActionID(element.get<std::string>()));

  static const Json noMembers = Json::object();
  const Json* stored = json::member(v, "hotkeys");
  if (!stored || !stored->is_object()) stored = &noMembers;
  std::vector<const AppAction*> waiting;
  for (const AppAction& row : ActionCatalog::all()) {
    if (!row.takesHotkey()) continue;
    const Json* text = json::member(*stored, row.id.rawValue);
    if (text && text->is_string()) {
      // A text that is no shortcut, "" included, leaves the row without one.
      if (auto hotkey = Hotkey::parsing(text->get_ref<const std::string&>())) out.hotkeys.emplace(row.id, *hotkey);
    } else if (row.defaultHotkey) {
      // Defaults wait until every stored shortcut is read, so an early row can't claim one that a
      // later row was given.
      waiting.push_back(&row);
    }
  }
  // A default goes only where no other action already has that shortcut.
  for (const AppAction* row : waiting) {
    bool taken = false;
    for (const auto& [id, hotkey] : out.hotkeys) taken = taken || hotkey == *row->defaultHotkey;
    // A default placed here counts for the rows after it, so of two waiting rows with the same
    // default the earlier gets it.
    if (!taken) out.hotkeys.emplace(row->id, *row->defaultHotkey);
  }
  return out;
}

}  // namespace pictrove
