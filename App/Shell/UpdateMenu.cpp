/*
 * Appends up to four items to a menu, each only while its action is switched on in the
 * preferences. Two of them also depend on conditions read at the moment of the call, so a menu has
 * to be filled again to follow a change in them.
 */
#include "App/Shell/UpdateMenu.h"

#include <QAction>
#include <QMenu>

#include "App/Import/CleanShotImporter.h"
#include "App/Palette/PaletteTarget.h"
#include "App/Shell/AppPaths.h"
#include "App/Shell/AppState.h"
#include "App/Shell/StatusMenu.h"
#include "Core/Base/DefaultsStore.h"

namespace pictrove::UpdateMenu {

namespace {

// A missing value or one that isn't a boolean counts as not imported, so the item stays on offer;
// the type is checked before the value is read.
bool imported(DefaultsStore& defaults) {
  auto value = defaults.value("cleanShot.imported");
  return value && value->is_boolean() && value->get<bool>();
}


}  // namespace

void addItems(QMenu& menu, const StatusMenu::Uses& uses, const ActionsInThisBuild::NotHere& notHere) {
  const ActionPreferences& actions = uses.state.preferences().actions;
  // Each item's callback holds its own copy of `uses`, because it runs on a click, long after the
  // reference passed in here may have ended.
  auto run = [uses](const ActionID& id) { return [uses, id] { uses.run(id, PaletteTarget{}); }; };
  if (actions.isOn(ActionID::otherMacs) && uses.syncOn())
    StatusMenu::item(menu, QObject::tr("Captures on Other Computers\u2026"), "desktopcomputer", std::nullopt,
                     run(ActionID::otherMacs));
  if (actions.isOn(ActionID::importCleanShot) && CleanShotImporter::isInstalled(uses.paths.home) &&
      !imported(uses.defaults))
    StatusMenu::item(menu, QObject::tr("Import Settings from CleanShot X\u2026"),
                     "square.and.arrow.down.on.square", std::nullopt, run(ActionID::importCleanShot));
  if (actions.isOn(ActionID::whatsNew))
    StatusMenu::item(menu, QObject::tr("What's New in Pictrove"), "sparkles", std::nullopt, run(ActionID::whatsNew));
  if (actions.isOn(ActionID::checkForUpdates)) {
    QAction* check = StatusMenu::item(menu, QObject::tr("Check for Updates\u2026"), "arrow.triangle.2.circlepath",
                                      std::nullopt, run(ActionID::checkForUpdates));
    // A build that names no feed can never check: it says so instead of beeping.
    StatusMenu::offerHere(*check, ActionID::checkForUpdates, notHere);
  }
}

}  // namespace pictrove::UpdateMenu
