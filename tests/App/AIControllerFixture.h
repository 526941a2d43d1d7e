#pragma once
// The AI controller alone on the history fixture, without the rest of the
// application (its model is never made): with the element reader and Send to
// Agent it works with, made with the history as the root makes them. The
// history's changes and the settings' retention and search switch reach the
// AI through the root's own wiring and settings' follower; what the AI
// hands on beyond itself (the beep, a file shown, a sentence presented,
// Settings) is noted here. Fixtures of the features built on these services
// add theirs on top.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/AI/AIController.h"
#include "App/AI/AIFollowsHistory.h"
#include "App/AI/CapturePageReader.h"
#include "App/Capture/ElementReader.h"
#include "App/Editor/EditorSession.h"
#include "App/SendToAgent/SendToAgentService.h"
#include "App/Shell/AppModel.h"
#include "tests/App/HistoryServiceFixture.h"

namespace pictrove {

class AIControllerFixture : public HistoryServiceFixture {
 public:
  SendToAgentService& sendToAgent() {
    historyService();
    return *sendToAgent_;
  }

  AIController& ai() {
    historyService();
    if (!ai_) {
      AIController::Hooks hooks;
      hooks.beep = [this] { ++beeps; };
      hooks.reveal = [this](const std::filesystem::path& file) { revealed.push_back(file); };
      hooks.present = [this](const std::string& sentence) { present(sentence); };
      hooks.showSettings = [this] { settingsShown.push_back(SettingsTab::ai); };
      hooks.timeZone = [] { return TimeZone(); };
      ai_ = std::make_unique<AIController>(state(), fakes.paths, fakes.defaults, historyService(), fakes.clipboard,
                                           *sendToAgent_, toast, std::move(hooks),
                                           [this] { return makePageReader ? makePageReader() : makeThreadedPageReader(); },
                                           [this] { return makeAIBackends ? makeAIBackends() : offlineAIBackends(); });
    }
    return *ai_;
  }

  // What an editor's session works with, as the root hands it over.
  EditorSession::Uses editorUses() {
    return {state(),
            fakes.paths,
            fakes.clipboard,
            historyService(),
            sendToAgent(),
            [this] { return fakes.now; },
            [] { return TimeZone(); },
            ai(),
            [this](SettingsTab tab) { settingsShown.push_back(tab); }};
  }

  // Set before the AI is first used: the reader of captures' text and the
  // engines' back-ends; unset, a reader on a worker and back-ends that reach
  // nothing.
  std::function<std::unique_ptr<CapturePageReader>()> makePageReader;
  std::function<AIBackends()> makeAIBackends;
  int beeps = 0;
  std::vector<std::filesystem::path> revealed;
  std::vector<std::string> presented;
  std::vector<SettingsTab> settingsShown;

 protected:
  // What a fixture on these services builds once they are made, and takes
  // down in drop() before them.
  virtual void build() {}
  void drop() override {
    wiring_.reset();
    ai_.reset();
    sendToAgent_.reset();
    reader_.reset();
    HistoryServiceFixture::drop();
  }
  // Where the AI's sentences for the person go.
  virtual void present(const std::string& sentence) { presented.push_back(sentence); }
  ElementReader& elementReader() {
    historyService();
    return *reader_;
  }

 private:
  void made() override {
    reader_ = std::make_unique<ElementReader>(
        fakes.makeAccessibilityElements ? fakes.makeAccessibilityElements : [elements = fakes.elements] {
          return std::unique_ptr<AccessibilityElements>(std::make_unique<FakeAccessibilityElements>(elements));
        });
    SendToAgentService::Hooks agentHooks;
    agentHooks.now = [this] { return fakes.now; };
    agentHooks.timeZone = [] { return TimeZone(); };
    agentHooks.beep = [this] { ++beeps; };
    sendToAgent_ = std::make_unique<SendToAgentService>(state(), fakes.paths, fakes.screen, fakes.clipboard,
                                                        fakes.launcher, *reader_, toast, std::move(agentHooks));
    // The root's wiring of the history and the settings to the AI.
    wiring_ = std::make_unique<QObject>();
    followHistory(historyService(), ai(), *sendToAgent_, *wiring_);
    QObject::connect(&state(), &AppState::settingsReplaced, wiring_.get(),
                     [this](const CapturePreferences& previous) {
                       AppModel::followRetention(previous, state().preferences(), historyService());
                       AppModel::followSearch(previous, state().preferences(), ai());
                     });
    build();
  }

  // Gone in the other order than made, the wiring first, so that nothing
  // makes the AI again while the services go.
  std::unique_ptr<ElementReader> reader_;
  std::unique_ptr<SendToAgentService> sendToAgent_;
  std::unique_ptr<AIController> ai_;
  std::unique_ptr<QObject> wiring_;
};

}  // namespace pictrove
