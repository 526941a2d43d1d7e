#pragma once
// What a Settings page built straight from a test's model works with, as
// the composition root hands it to the Settings window.
#include "App/Import/CleanShotImporter.h"
#include "App/Permission/PermissionController.h"
#include "App/Settings/GeneralSettingsView.h"
#include "App/Shell/AppModel.h"
#include "App/Shell/AppUpdater.h"
#include "App/Shell/DesktopService.h"
#include "App/Shell/WhatsNewWindow.h"
#include "App/Sync/SyncService.h"
#include "Platform/LoginItem.h"

namespace pictrove {

inline GeneralSettingsView::Uses generalUses(AppModel& model) {
  return GeneralSettingsView::usesFrom(model.settingsUses());
}

inline GeneralSettingsView::Hooks generalHooks(AppModel& model) {
  return GeneralSettingsView::hooksFrom(model.settingsUses());
}

inline CleanShotImporter::Target importTarget(AppModel& model) {
  return {model.state(), model.defaults(), model.paths(), model.desktopService().toast()};
}

}  // namespace pictrove
