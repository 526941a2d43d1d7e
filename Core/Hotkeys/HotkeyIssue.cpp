#include "Core/Hotkeys/HotkeyIssue.h"

namespace pictrove {

std::string HotkeyIssue::message() const {
  switch (kind) {
    case Kind::duplicate: return "Already used for " + std::string(title(action)) + ".";
    case Kind::systemScreenshot:
      return "macOS uses this for " + name +
             ". Turn it off in System Settings > Keyboard > Keyboard Shortcuts > Screenshots first, or pick another "
             "shortcut.";
    case Kind::system: return "macOS uses this for " + name + ". Pick another shortcut.";
    case Kind::needsModifier: return "Add Super, Ctrl or Alt so typing doesn't trigger it.";
  }
  return {};
}

}  // namespace pictrove
