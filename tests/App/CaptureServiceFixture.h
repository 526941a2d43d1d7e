#pragma once
// The capture service alone, built from a model fixture's folders and fakes
// without the rest of the application (its model is never made). What the
// service hands on to the screen-access guide, Settings, the cards, the
// editor and smart paste is noted here; the AI is a real one, made on first
// use. The permission controller needs a whole model, so the gate here only
// asks whether a grab works, as the controller does on X11: tests of the
// guide itself keep the model.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/AI/AIController.h"
#include "App/AI/CapturePageReader.h"
#include "App/Beautify/BeautifyService.h"
#include "App/Capture/CaptureService.h"
#include "App/Capture/ElementReader.h"
#include "App/Editor/EditorOpener.h"
#include "App/History/HistoryService.h"
#include "App/QuickAccess/QuickAccessPresenter.h"
#include "App/SendToAgent/SendToAgentService.h"
#include "App/Shell/AppState.h"
#include "Background/Background.h"
#include "Platform/DesktopBackend.h"
#include "Platform/Linux/Windows/QtOwnWindows.h"
#include "tests/App/AppTestSupport.h"

namespace pictrove {

class CaptureServiceFixture {
 public:
  struct Cards final : QuickAccessPresenter {
    std::vector<CaptureItem> shown;
    void show(const CaptureItem& item) override { shown.push_back(item); }
  };
  // The file each editor was opened on, none for an unsaved image.
  struct Editor final : EditorOpener {
    std::vector<std::optional<std::filesystem::path>> opened;
    void open(const QImage&, double, const std::optional<std::filesystem::path>& fileURL, const std::string&,
              const std::optional<Uuid>&) override {
      opened.push_back(fileURL);
    }
    void openUnsaved(const QImage&, double, const std::string&) override { opened.push_back(std::nullopt); }
  };

  CaptureService& capture() {
    if (!capture_) make();
    return *capture_;
  }
  AppState& state() {
    capture();
    return *state_;
  }
  HistoryService& historyService() {
    capture();
    return *history_;
  }
  const CaptureHistory& history() { return historyService().history(); }
  SendToAgentService& sendToAgent() {
    capture();
    return *sendToAgent_;
  }
  bool isPicking() { return state().isPicking(); }
  void change(const std::function<void(CapturePreferences&)>& edit) {
    CapturePreferences p = state().preferences();
    edit(p);
    state().setPreferences(p);
  }

  // Made on first use, as the root makes it, with `makeAIBackends` or back-ends
  // that reach nothing.
  AIController& ai() {
    capture();
    if (!ai_) {
      AIController::Hooks hooks;
      hooks.beep = [this] { ++beeps; };
      hooks.reveal = [this](const std::filesystem::path& file) { revealed.push_back(file); };
      hooks.present = [this](const std::string& sentence) { capture_->present(sentence); };
      hooks.showSettings = [this] { settingsShown.push_back(SettingsTab::ai); };
      hooks.timeZone = [] { return TimeZone(); };
      ai_ = std::make_unique<AIController>(*state_, fakes.paths, fakes.defaults, *history_, fakes.clipboard,
                                           *sendToAgent_, std::move(hooks), makeThreadedPageReader(),
                                           makeAIBackends ? makeAIBackends() : offlineAIBackends());
    }
    return *ai_;
  }

  // New services on the same folders, as after quitting and starting again:
  // what was being written is finished first, then `whileStopped` runs.
  CaptureService& restart(const std::function<void()>& whileStopped = {}) {
    drop();
    Background::stopAll(std::chrono::seconds(10));
    if (whileStopped) whileStopped();
    return capture();
  }

  ~CaptureServiceFixture() { drop(); }

  ModelFixture fakes;
  // Set before the AI is first used.
  std::function<AIBackends()> makeAIBackends;
  // Up, the cards and the editor get what the service hands them; down (as
  // before the root has them) it hands them nothing.
  bool cardsUp = false, editorUp = false;
  Cards cards;
  Editor editor;
  // The screen-access guide shown, by the gate or for a grab refused.
  int guidesShown = 0;
  std::vector<SettingsTab> settingsShown;
  int beeps = 0;
  // The copies smart paste was told of; it adds nothing to them.
  std::vector<CaptureItem> pasteCopies;
  std::vector<std::filesystem::path> revealed;

 private:
  void make() {
    reader_ = std::make_unique<ElementReader>(
        fakes.makeAccessibilityElements ? fakes.makeAccessibilityElements : [elements = fakes.elements] {
          return std::unique_ptr<AccessibilityElements>(std::make_unique<FakeAccessibilityElements>(elements));
        });
    state_ = std::make_unique<AppState>(fakes.defaults);
    SendToAgentService::Hooks agentHooks;
    agentHooks.now = [this] { return fakes.now; };
    agentHooks.timeZone = [] { return TimeZone(); };
    agentHooks.redactionCanRun = [this] { return ai().canRun(AIFeature::autoRedact); };
    agentHooks.beep = [this] { ++beeps; };
    sendToAgent_ = std::make_unique<SendToAgentService>(*state_, fakes.paths, fakes.screen, fakes.clipboard,
                                                        fakes.launcher, *reader_, std::move(agentHooks));
    history_ = std::make_unique<HistoryService>(*state_, fakes.paths, fakes.alerts, fakes.trashCan, fakes.opener,
                                                HistoryService::Handoff{});
    // The search index follows the history once the AI is up, as the root has it.
    QObject::connect(history_.get(), &HistoryService::captureRemembered, history_.get(),
                     [this](const HistoryEntry& entry) {
                       if (ai_) ai_->captureRemembered(entry);
                     });
    beautify_ = std::make_unique<BeautifyService>(*state_, fakes.paths, fakes.screen, fakes.clipboard, *history_,
                                                  [this] { return fakes.now; });
    CaptureService::Uses uses{*state_,         fakes.paths,   fakes.defaults, fakes.screen,   fakes.surfaces,
                              fakes.clipboard, fakes.sound,   fakes.alerts,   *history_,      *sendToAgent_,
                              *beautify_,      *reader_,      fakes.desktop};
    CaptureService::Hooks hooks;
    hooks.now = [this] { return fakes.now; };
    hooks.timeZone = [] { return TimeZone(); };
    // The screen may be read while a grab works.
    hooks.mayReadScreen = [this] {
      if (fakes.screen.probeGrab()) return true;
      ++guidesShown;
      return false;
    };
    hooks.showPermissionGuide = [this] { ++guidesShown; };
    hooks.ai = [this]() -> AIController& { return ai(); };
    hooks.pasteMarkdown = [this](const CaptureItem& item) {
      pasteCopies.push_back(item);
      return std::function<std::string()>();
    };
    hooks.showSettings = [this](SettingsTab tab) { settingsShown.push_back(tab); };
    hooks.beep = [this] { ++beeps; };
    hooks.quickAccess = [this]() -> QuickAccessPresenter* { return cardsUp ? &cards : nullptr; };
    hooks.editor = [this]() -> EditorOpener* { return editorUp ? &editor : nullptr; };
    hooks.ownWindows = [this]() -> OwnWindows& {
      if (fakes.desktop != nullptr) return fakes.desktop->ownWindows();
      if (!ownWindows_) ownWindows_ = std::make_unique<QtOwnWindows>();
      return *ownWindows_;
    };
    capture_ = std::make_unique<CaptureService>(std::move(uses), std::move(hooks));
  }

  // The capture service first, while what its last screenshots reach is
  // still there; the model fixture, whose folders they write in, goes last
  // and waits for the lanes first.
  void drop() {
    capture_.reset();
    ai_.reset();
    beautify_.reset();
    history_.reset();
    sendToAgent_.reset();
    state_.reset();
    reader_.reset();
  }

  std::unique_ptr<ElementReader> reader_;
  std::unique_ptr<AppState> state_;
  std::unique_ptr<SendToAgentService> sendToAgent_;
  std::unique_ptr<HistoryService> history_;
  std::unique_ptr<BeautifyService> beautify_;
  std::unique_ptr<AIController> ai_;
  std::unique_ptr<QtOwnWindows> ownWindows_;
  std::unique_ptr<CaptureService> capture_;
};

}  // namespace pictrove
