#pragma once
// Sync alone, built from a model fixture's folders and fakes without the rest
// of the application (its model is never made): the settings record and the
// history it follows, made as the root makes them, and sync services made on
// them with a test's own seams. The Settings tabs asked for are noted.
#include <functional>
#include <memory>
#include <vector>

#include "App/History/HistoryService.h"
#include "App/Settings/SettingsTab.h"
#include "App/Shell/AppState.h"
#include "App/Sync/SyncService.h"
#include "tests/App/AppTestSupport.h"

namespace pictrove {

class SyncServiceFixture {
 public:
  AppState& state() {
    if (!state_) {
      state_ = std::make_unique<AppState>(fakes.defaults);
      history_ = std::make_unique<HistoryService>(*state_, fakes.paths, fakes.alerts, fakes.trashCan, fakes.opener,
                                                  HistoryService::Handoff{});
    }
    return *state_;
  }
  HistoryService& historyService() {
    state();
    return *history_;
  }
  const CaptureHistory& history() { return historyService().history(); }
  void change(const std::function<void(CapturePreferences&)>& edit) {
    CapturePreferences p = state().preferences();
    edit(p);
    state().setPreferences(p);
  }

  // A sync service following the settings and the history, with the fakes
  // and `services`; it goes before the fixture.
  std::unique_ptr<SyncService> makeSyncService(SyncService::Services services) {
    SyncService::Hooks hooks;
    hooks.now = [this] { return fakes.now; };
    hooks.showSettings = [this] { settingsShown.push_back(SettingsTab::general); };
    return std::make_unique<SyncService>(fakes.defaults, fakes.paths, state(), historyService(), fakes.alerts,
                                         fakes.clipboard, fakes.opener, std::move(hooks), std::move(services));
  }

  // The model fixture, whose folders the services write in, goes last and
  // waits for the lanes first.
  ModelFixture fakes;
  std::vector<SettingsTab> settingsShown;

 private:
  std::unique_ptr<AppState> state_;
  std::unique_ptr<HistoryService> history_;
};

}  // namespace pictrove
