#pragma once
// The status menu, rebuilt from the current settings, action switches and
// history every time it opens.
#include <functional>
#include <optional>

#include <QKeySequence>
#include <QString>

#include "Core/Hotkeys/Hotkey.h"

class QAction;
class QMenu;

namespace pictrove {

class AppModel;

namespace StatusMenu {

// The key equivalent a menu item shows for a shortcut: single-character keys
// only, never a function key.
std::optional<QKeySequence> keyEquivalent(const Hotkey& hotkey);

// An item that runs `perform` with the model when chosen.
QAction* item(QMenu& menu, AppModel& model, const QString& title, const QString& symbol,
              const std::optional<Hotkey>& hotkey, std::function<void(AppModel&)> perform);

void fill(QMenu& menu, AppModel& model);

}  // namespace StatusMenu
}  // namespace pictrove
