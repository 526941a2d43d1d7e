#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Core/Hotkeys/Hotkey.h"
#include "Core/Hotkeys/HotkeyAction.h"

namespace pictrove {

// What the guide says of the capture shortcuts, which only work where
// something runs them.
struct GuideShortcuts {
  // Pressing them works now: Pictrove holds them, or the desktop's own
  // key bindings run them.
  bool work = true;
  // The desktop's own key bindings the welcome's first button adds them
  // to ("GNOME's keyboard shortcuts"), and where they are removed again
  // there; both empty where it adds none.
  std::string addedTo;
  std::string removedIn;
  // Where they don't work: the commands to bind, one line each.
  std::vector<std::string> toBind;
  // Where the desktop's own key bindings run them rather than Pictrove: the
  // ones they run, with their keys (the others have none there).
  std::map<HotkeyAction, Hotkey> runByDesktop = {};
  // The desktop was asked to bind them and hasn't answered yet.
  bool waiting = false;
  // Those whose feature this desktop withholds, which the guide doesn't offer.
  std::set<HotkeyAction> withheld = {};

  friend bool operator==(const GuideShortcuts&, const GuideShortcuts&) = default;
};

}  // namespace pictrove
