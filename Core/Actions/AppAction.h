#pragma once
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Actions/ActionExpansion.h"
#include "Core/Actions/ActionGroup.h"
#include "Core/Actions/ActionID.h"
#include "Core/Actions/ActionInput.h"
#include "Core/Actions/ActionRequirement.h"
#include "Core/Actions/ActionSurface.h"
#include "Core/Settings/AfterCaptureAction.h"
#include "Core/Hotkeys/Hotkey.h"
#include "Core/Hotkeys/HotkeyAction.h"

namespace pictrove {

// One row of the action catalogue.
struct AppAction {
  ActionID id{};
  std::string title{};
  std::string symbol{};  // icon name
  ActionGroup group = ActionGroup::app;
  std::vector<std::string> keywords{};  // lower-case search words besides the title
  std::set<ActionSurface> surfaces{};
  ActionInput input = ActionInput::nothing;
  std::vector<ActionRequirement> requirements{};  // tested in this order
  // The global shortcut slot that runs this row; such a row takes no action
  // shortcut of its own.
  std::optional<HotkeyAction> shortcut{};
  std::optional<Hotkey> defaultHotkey{};
  bool canTurnOff = true;
  bool listed = true;  // false: never a palette row
  std::optional<ActionExpansion> expansion{};
  // The raw value of the editor's own shortcut for the same command
  // ("save", "saveAs", "copy", "close", "undo", "redo").
  std::optional<std::string_view> editorKey{};
  std::optional<AfterCaptureAction> afterScreenshot{};
  // What the row does, for a title whose words a person may not know;
  // shown under the title.
  std::optional<std::string_view> explanation{};

  bool takesHotkey() const { return !shortcut.has_value(); }

  friend bool operator==(const AppAction&, const AppAction&) = default;
};

}  // namespace pictrove
