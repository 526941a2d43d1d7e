#pragma once
// The status menu, rebuilt from the current settings, action switches and
// history every time it opens.
#include <functional>
#include <optional>

#include <QString>

#include "Core/Hotkeys/Hotkey.h"

class QAction;
class QMenu;

namespace pictrove {

class AppModel;

namespace StatusMenu {

// An item that runs `perform` with the model when chosen; its shortcut shows
// as the label ("Ctrl+Shift+4") in the menu's shortcut column.
QAction* item(QMenu& menu, AppModel& model, const QString& title, const QString& symbol,
              const std::optional<Hotkey>& hotkey, std::function<void(AppModel&)> perform);

void fill(QMenu& menu, AppModel& model);

}  // namespace StatusMenu
}  // namespace pictrove
