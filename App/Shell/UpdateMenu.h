#pragma once
// The last group of the tray menu, just before "Settings…": the updater's
// items. Sync across computers and settings import from another tool don't
// exist here, so their items never show.
class QMenu;

namespace pictrove {

class AppModel;

namespace UpdateMenu {

void addItems(QMenu& menu, AppModel& model);

}  // namespace UpdateMenu
}  // namespace pictrove
