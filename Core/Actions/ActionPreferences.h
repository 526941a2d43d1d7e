#pragma once
#include <map>
#include <optional>
#include <set>

#include "Core/Actions/ActionCatalog.h"
#include "Core/Actions/ActionID.h"
#include "Core/Hotkeys/Hotkey.h"
#include "Core/Hotkeys/HotkeyAction.h"
#include "Core/Base/Json.h"

namespace pictrove {

// The actions the person turned off and the shortcut of each action that has
// no global shortcut slot. Stored under "actions" in the settings record.
struct ActionPreferences {
  std::set<ActionID> disabled;  // may hold identifiers the catalogue lacks; they stay
  std::map<ActionID, Hotkey> hotkeys = ActionCatalog::defaultHotkeys();

  // Rows that cannot be turned off are always on.
  bool isOn(const ActionID& id) const;
  void set(const ActionID& id, bool on);

  // The shortcuts in force: catalogue rows that are on and have no global
  // shortcut slot.
  std::map<ActionID, Hotkey> activeHotkeys() const;

  // Removes every action shortcut that one of the global shortcuts uses.
  void dropHotkeys(const std::map<HotkeyAction, Hotkey>& usedBy);

  friend bool operator==(const ActionPreferences&, const ActionPreferences&) = default;

  // {"disabled": sorted identifiers, "hotkeys": one member per catalogue row
  // without a slot, "" for a removed default}.
  Json toJson() const;
  // Fails only when `v` is not an object. Each member is read on its own: an
  // unreadable element of "disabled" or member of "hotkeys" is skipped and
  // the rest kept.
  static std::optional<ActionPreferences> fromJson(const Json& v);
};

}  // namespace pictrove
