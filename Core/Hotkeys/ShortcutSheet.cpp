/*
 * Assembles the shortcut cheat sheet as titled sections of rows. Each section is filled in a local
 * first, then the non-empty ones are moved into the sheet in a fixed order, with the element
 * picking section last when asked for. Only rows for global shortcuts and action shortcuts can be
 * highlighted.
 */
#include "Core/Hotkeys/ShortcutSheet.h"

#include "Core/Actions/ActionCatalog.h"
#include "Core/Actions/ActionHotkeyRules.h"
#include "Core/Annotation/EditorShortcut.h"

namespace pictrove {

ShortcutSheet ShortcutSheet::make(const std::map<HotkeyAction, Hotkey>& shortcuts,
                                  const std::map<ActionID, Hotkey>& actionHotkeys,
                                  std::optional<HotkeyModifiers> held, bool includeElementPicker, bool cards) {
  // The match is exact: holding Ctrl+Shift does not highlight Ctrl+Alt+Shift+4. Without `held` no
  // row is highlighted.
  auto row = [&](std::string title, const Hotkey& hotkey) {
    return Row{std::move(title), hotkey.display(), held && *held == hotkey.modifiers};
  };

  Section capture{"Capture", {}};
  // Walking the cases rather than the map fixes the row order; actions without a shortcut get no
  // row.
  for (HotkeyAction action : allCases<HotkeyAction>())
    if (auto it = shortcuts.find(action); it != shortcuts.end())
      capture.rows.push_back(row(std::string(title(action)), it->second));

  Section actions{"Actions", {}};
  // Rows follow the catalog's order, and a shortcut whose id is not in the catalog is left out.
  for (const AppAction& action : ActionCatalog::all())
    if (auto it = actionHotkeys.find(action.id); it != actionHotkeys.end())
      actions.rows.push_back(row(action.title, it->second));

  // The palette key is grabbed while the pointer is over Quick Access, so it
  // takes Super there; the editor reads it as Ctrl. Where the desktop's
  // notification stands for a card there is nothing to rest the pointer on.
  const Hotkey paletteKey = ActionHotkeyRules::paletteKey();
  Section palette{cards ? "Quick Access and editor" : "Command palette", {}};
  if (cards) palette.rows.push_back({"Command palette over Quick Access", paletteKey.display(), false});
  palette.rows.push_back({"Command palette in the editor", paletteKey.inAppDisplay(), false});

  Section editor{std::string(editorTitle), {}};
  for (EditorShortcut shortcut : allCases<EditorShortcut>())
    editor.rows.push_back({std::string(title(shortcut)), keys(shortcut), false});

  ShortcutSheet sheet;
  // The sections are moved out of the locals, so they must not be read after this loop.
  for (Section* section : {&capture, &actions, &palette, &editor})
    if (!section->rows.empty()) sheet.sections.push_back(std::move(*section));
  if (includeElementPicker) {
    sheet.sections.push_back({"Capture Element",
                              {{"A bigger or smaller part", "Scroll or Up, Down", false},
                               {"The panel around it", "Alt", false},
                               {"Capture it", "Click or Return", false},
                               {"Cancel", "Esc", false}}});
  }
  return sheet;
}

}  // namespace pictrove
