#include "App/Shell/UpdateMenu.h"

#include <QAction>
#include <QMenu>

#include "App/Import/CleanShotImportWindow.h"
#include "App/Import/CleanShotImporter.h"
#include "App/Shell/AppModel.h"
#include "App/Shell/AppUpdater.h"
#include "App/Shell/StatusMenu.h"
#include "App/Shell/WhatsNewWindow.h"
#include "App/Sync/SyncService.h"

namespace pictrove::UpdateMenu {

namespace {

bool imported(AppModel& model) {
  auto value = model.defaults().value("cleanShot.imported");
  return value && value->is_boolean() && value->get<bool>();
}


}  // namespace

void addItems(QMenu& menu, AppModel& model) {
  const ActionPreferences& actions = model.preferences().actions;
  if (actions.isOn(ActionID::otherMacs) && model.sync().preferences().enabled)
    StatusMenu::item(menu, model, QObject::tr("Captures on Other Computers\u2026"), "desktopcomputer", std::nullopt,
                     [](AppModel& m) { m.sync().showWindow(); });
  if (actions.isOn(ActionID::importCleanShot) && CleanShotImporter::isInstalled(model.paths().home) &&
      !imported(model))
    StatusMenu::item(menu, model, QObject::tr("Import Settings from CleanShot X\u2026"),
                     "square.and.arrow.down.on.square", std::nullopt,
                     [](AppModel& m) { CleanShotImportWindow::showFound({m.state(), m.defaults(), m.paths()}); });
  if (actions.isOn(ActionID::whatsNew))
    StatusMenu::item(menu, model, QObject::tr("What's New in Pictrove"), "sparkles", std::nullopt,
                     [](AppModel& m) { m.whatsNew().show(); });
  if (actions.isOn(ActionID::checkForUpdates)) {
    QAction* check = StatusMenu::item(menu, model, QObject::tr("Check for Updates\u2026"), "arrow.triangle.2.circlepath",
                                      std::nullopt, [](AppModel& m) { m.updates().checkForUpdates(); });
    // A build that names no feed can never check: say so instead of beeping.
    if (const auto& why = model.updates().updater().startupError()) {
      check->setEnabled(false);
      check->setToolTip(QObject::tr(why->c_str()));
    }
  }
}

}  // namespace pictrove::UpdateMenu
