#pragma once
// Sync alone on the history fixture, without the rest of the application
// (its model is never made): sync services made on its settings and history
// with a test's own seams. The Settings tabs asked for are noted.
#include <memory>
#include <vector>

#include "App/Settings/SettingsTab.h"
#include "App/Sync/SyncService.h"
#include "tests/App/HistoryServiceFixture.h"

namespace pictrove {

class SyncServiceFixture final : public HistoryServiceFixture {
 public:
  // A sync service following the settings and the history, with the fakes
  // and `services`, as the root makes it; it goes before the fixture.
  std::unique_ptr<SyncService> makeSyncService(SyncService::Services services) {
    SyncService::Hooks hooks;
    hooks.now = [this] { return fakes.now; };
    hooks.showSettings = [this] { settingsShown.push_back(SettingsTab::general); };
    return std::make_unique<SyncService>(fakes.defaults, fakes.paths, state(), historyService(), fakes.alerts,
                                         fakes.clipboard, fakes.opener, std::move(hooks), std::move(services));
  }

  std::vector<SettingsTab> settingsShown;
};

}  // namespace pictrove
