/*
 * Builds the sentence that tells the user why a shortcut is refused or warned about, filling in
 * the action's title or the shortcut's name that the issue carries.
 */
#include "Core/Hotkeys/HotkeyIssue.h"

namespace pictrove {

std::string HotkeyIssue::message() const {
  switch (kind) {
    case Kind::duplicate: return "Already used for " + std::string(title(action)) + ".";
    case Kind::systemScreenshot:
      return "Screenshot tools may use this for " + name + ". Turn theirs off first, or pick another shortcut.";
    case Kind::system: return "The desktop or the program in front uses this for " + name + ". Pick another shortcut.";
    case Kind::needsModifier: return "Add Super, Ctrl or Alt so typing doesn't trigger it.";
  }
  return {};
}

}  // namespace pictrove
