#pragma once
// What a Settings page built straight from a test's model works with, taken
// from the model's parts the way the composition root hands them over.
#include "App/Import/CleanShotImporter.h"
#include "App/Permission/PermissionController.h"
#include "App/Settings/GeneralSettingsView.h"
#include "App/Shell/AppModel.h"
#include "App/Shell/AppUpdater.h"
#include "App/Shell/WhatsNewWindow.h"
#include "App/Sync/SyncService.h"
#include "Platform/LoginItem.h"

namespace pictrove {

inline GeneralSettingsView::Uses generalUses(AppModel& model) {
  return {model.state(), model.paths(), model.defaults(), model.historyService(), model.alerts(), model.trayTakesDrops};
}

inline GeneralSettingsView::Hooks generalHooks(AppModel& model) {
  GeneralSettingsView::Hooks hooks;
  hooks.now = [&model] { return model.now(); };
  hooks.timeZone = [&model] { return model.timeZone(); };
  hooks.loginItem = [&model]() -> LoginItem& { return model.loginItem(); };
  hooks.sync = [&model]() -> SyncService& { return model.sync(); };
  hooks.updates = [&model]() -> AppUpdater& { return model.updates(); };
  hooks.whatsNew = [&model]() -> WhatsNewWindow& { return model.whatsNew(); };
  hooks.permission = [&model]() -> PermissionController& { return model.permission(); };
  hooks.showHistory = [&model] { model.showHistory(); };
  return hooks;
}

inline CleanShotImporter::Target importTarget(AppModel& model) {
  return {model.state(), model.defaults(), model.paths()};
}

}  // namespace pictrove
