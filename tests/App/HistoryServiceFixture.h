#pragma once
// The history service alone, built from a model fixture's folders and fakes
// without the rest of the application (its model is never made). Of what an
// entry is handed to beyond the history only the editor is there, once a
// test puts one up in `windows`. Fixtures of the features that work on the history
// add theirs on top.
#include <chrono>
#include <functional>
#include <memory>

#include "App/History/HistoryService.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/Shell/AppState.h"
#include "App/Shell/ShellWindows.h"
#include "Background/Background.h"
#include "tests/App/AppTestSupport.h"

namespace pictrove {

class HistoryServiceFixture {
 public:
  HistoryServiceFixture() = default;
  HistoryServiceFixture(const HistoryServiceFixture&) = delete;
  HistoryServiceFixture& operator=(const HistoryServiceFixture&) = delete;
  virtual ~HistoryServiceFixture() = default;

  HistoryService& historyService() {
    if (!history_) {
      state_ = std::make_unique<AppState>(fakes.defaults);
      history_ = std::make_unique<HistoryService>(*state_, fakes.paths, fakes.alerts, fakes.trashCan, fakes.opener,
                                                  windows);
      EXPECT_TRUE(serveEventsUntil([this] { return history_->isLoaded(); }));
      made();
    }
    return *history_;
  }
  AppState& state() {
    historyService();
    return *state_;
  }
  const CaptureHistory& history() { return historyService().history(); }
  void setHistory(CaptureHistory history) { historyService().setHistory(std::move(history)); }
  void change(const std::function<void(CapturePreferences&)>& edit) {
    CapturePreferences p = state().preferences();
    edit(p);
    state().setPreferences(p);
  }

  // A new history on the same folders, as after quitting and starting again:
  // what was being written is finished first, then `whileStopped` runs.
  HistoryService& restart(const std::function<void()>& whileStopped = {}) {
    drop();
    Background::stopAll(std::chrono::seconds(10));
    if (whileStopped) whileStopped();
    return historyService();
  }

  // Declared first, so that it goes last and waits for the lanes first.
  ModelFixture fakes;
  // The short notice the services on top say things with, as the root's
  // desktop service holds it.
  AgentToast toast;
  // The editor and the cards the services hand captures to, as the root's
  // shell windows hold them: none until a test puts its own up.
  ShellWindows windows;

 protected:
  // What a fixture on the history makes as soon as the history is there.
  virtual void made() {}
  // What a fixture made on the history goes before it.
  virtual void drop() {
    history_.reset();
    state_.reset();
  }

 private:
  std::unique_ptr<AppState> state_;
  std::unique_ptr<HistoryService> history_;
};

}  // namespace pictrove
