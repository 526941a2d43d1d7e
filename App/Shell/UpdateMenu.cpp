#include "App/Shell/UpdateMenu.h"

#include <QMenu>

#include "App/Shell/AppModel.h"
#include "App/Shell/AppUpdater.h"
#include "App/Shell/StatusMenu.h"

namespace pictrove::UpdateMenu {

void addItems(QMenu& menu, AppModel& model) {
  if (model.preferences().actions.isOn(ActionID::checkForUpdates))
    StatusMenu::item(menu, model, QObject::tr("Check for Updates\u2026"), "arrow.triangle.2.circlepath", std::nullopt,
                     [](AppModel& m) { m.updates().checkForUpdates(); });
}

}  // namespace pictrove::UpdateMenu
