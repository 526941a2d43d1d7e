#pragma once
// The last group of the tray menu, just before "Settings…": captures on the
// other computers, the settings import, what's new and the update check.
class QMenu;

namespace pictrove {

namespace StatusMenu {
struct Uses;
}

namespace UpdateMenu {

void addItems(QMenu& menu, const StatusMenu::Uses& uses);

}  // namespace UpdateMenu
}  // namespace pictrove
