#pragma once
// The last group of the tray menu, just before "Settings…": captures on the
// other computers, the settings import, what's new and the update check.
#include "App/Palette/ActionsInThisBuild.h"

class QMenu;

namespace pictrove {

namespace StatusMenu {
struct Uses;
}

namespace UpdateMenu {

// `notHere` as the rest of the menu read it.
void addItems(QMenu& menu, const StatusMenu::Uses& uses, const ActionsInThisBuild::NotHere& notHere);

}  // namespace UpdateMenu
}  // namespace pictrove
