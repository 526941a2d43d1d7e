/*
 * Turns an issue into a sentence for its kind, reading only the field that kind fills: issue,
 * title or neither.
 */
#include "Core/Actions/ActionHotkeyIssue.h"

#include "Core/Actions/ActionHotkeyRules.h"

namespace pictrove {

std::string ActionHotkeyIssue::message() const {
  switch (kind) {
    case Kind::shortcut: return issue.message();
    case Kind::usedBy: return "Already used for " + title + ".";
    case Kind::paletteKey:
      return ActionHotkeyRules::paletteKey().display() +
             " opens the command palette over Quick Access. Pick another shortcut.";
  }
  // Only a kind outside the enumerators ends here.
  return {};
}

}  // namespace pictrove
