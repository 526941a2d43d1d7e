#pragma once
#include <QMenu>

namespace pictrove {

class AppModel;

namespace DeleteLastMenu {

// "Delete Last Capture", when the feature and its action are on and History
// has a capture; shown with the action's own shortcut.
void addItems(QMenu& menu, AppModel& model);

}  // namespace DeleteLastMenu
}  // namespace pictrove
