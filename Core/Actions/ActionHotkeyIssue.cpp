#include "Core/Actions/ActionHotkeyIssue.h"

#include "Core/Actions/ActionHotkeyRules.h"

namespace pictrove {

std::string ActionHotkeyIssue::message() const {
  switch (kind) {
    case Kind::shortcut: return issue.message();
    case Kind::usedBy: return "Already used for " + title + ".";
    case Kind::paletteKey:
      return ActionHotkeyRules::paletteKey().inAppDisplay() +
             " opens the command palette on Quick Access, the notch and the editor. Pick another shortcut.";
  }
  return {};
}

}  // namespace pictrove
