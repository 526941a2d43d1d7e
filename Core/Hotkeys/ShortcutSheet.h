#pragma once
// The sections and rows of the shortcut cheat sheet.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Actions/ActionID.h"
#include "Core/Hotkeys/Hotkey.h"
#include "Core/Hotkeys/HotkeyAction.h"
#include "Core/Hotkeys/HotkeyModifiers.h"

namespace pictrove {

struct ShortcutSheet {
  struct Row {
    std::string title;
    std::string keys;  // the shortcut as shown
    bool highlighted = false;

    std::string id() const { return title + keys; }
    friend bool operator==(const Row&, const Row&) = default;
  };

  struct Section {
    std::string title;
    std::vector<Row> rows;
    friend bool operator==(const Section&, const Section&) = default;
  };

  static constexpr std::string_view editorTitle = "Editor";

  std::vector<Section> sections;

  // Capture (global shortcuts), Actions, the palette key (over Quick Access
  // only where `cards` are windows the pointer can rest on), the editor and,
  // when asked, element picking; empty sections are left out. Rows whose
  // modifier set equals `held` exactly are highlighted.
  static ShortcutSheet make(const std::map<HotkeyAction, Hotkey>& shortcuts,
                            const std::map<ActionID, Hotkey>& actionHotkeys, std::optional<HotkeyModifiers> held,
                            bool includeElementPicker, bool cards = true);

  friend bool operator==(const ShortcutSheet&, const ShortcutSheet&) = default;
};

}  // namespace pictrove
