#pragma once
// The recording service alone, built from a model fixture's folders and
// fakes without the rest of the application (its model is never made). What
// the service hands on to the screenshot flows and the other features is
// noted here.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/Capture/ElementReader.h"
#include "App/Capture/HotkeyCenter.h"
#include "App/Compression/BackgroundCompressor.h"
#include "App/History/HistoryService.h"
#include "App/Recording/RecordingService.h"
#include "App/Shell/AppState.h"
#include "Platform/FrameSource.h"
#include "Platform/Linux/Accessibility/AccessibilitySwitch.h"
#include "tests/App/AppTestSupport.h"

namespace pictrove {

class RecordingServiceFixture {
 public:
  RecordingService& recording() {
    if (!recording_) make();
    return *recording_;
  }
  AppState& state() {
    recording();
    return *state_;
  }
  const CaptureHistory& history() { return recording().history().history(); }
  void change(const std::function<void(CapturePreferences&)>& edit) {
    CapturePreferences p = state().preferences();
    edit(p);
    state().setPreferences(p);
  }

  ModelFixture fakes;
  std::vector<std::filesystem::path> revealed;
  std::vector<CaptureItem> copied;

 private:
  void make() {
    state_ = std::make_unique<AppState>(fakes.defaults);
    history_ = std::make_unique<HistoryService>(*state_, fakes.paths, fakes.alerts, fakes.trashCan, fakes.opener,
                                                HistoryService::Handoff{});
    hotkeys_ = std::make_unique<HotkeyCenter>(fakes.hotkeys);
    reader_ = std::make_unique<ElementReader>([elements = fakes.elements] {
      return std::unique_ptr<AccessibilityElements>(std::make_unique<FakeAccessibilityElements>(elements));
    });
    switch_ = std::make_unique<AccessibilitySwitch>(
        std::shared_ptr<AccessibilityStatus>(&fakes.accessibilityStatus, [](AccessibilityStatus*) {}));
    RecordingService::Handoff handoff;
    handoff.beginCapture = [] { return false; };
    handoff.endCapture = [] {};
    handoff.freezeDisplays = [](const std::vector<DisplayInfo>&, std::function<void(Stills)>,
                                std::function<void(const CaptureError&)>) {};
    handoff.noteFrontmost = [] {};
    handoff.present = [this](const std::string& sentence) {
      fakes.alerts.show("Pictrove couldn't finish that", sentence);
    };
    handoff.showPermissionGuide = [] {};
    handoff.copy = [this](const CaptureItem& item) { copied.push_back(item); };
    handoff.quickAccess = [] { return nullptr; };
    handoff.reveal = [this](const std::filesystem::path& file) { revealed.push_back(file); };
    handoff.isAgentClip = [] { return false; };
    handoff.saved = [](const std::filesystem::path&) {};
    handoff.showRecordingSettings = [] {};
    RecordingService::Services services;
    services.makeFrameSource = [] {
      return std::unique_ptr<FrameSource>(std::make_unique<UnavailableFrameSource>("No frames in this test."));
    };
    services.compressor = &compressor_;
    RecordingService::Desktop desktop{fakes.screen, fakes.surfaces, fakes.clipboard, fakes.opener, *hotkeys_,
                                      *reader_,     *switch_,       fakes.accessibility};
    recording_ = std::make_unique<RecordingService>(*state_, fakes.paths, fakes.alerts, *history_, desktop,
                                                    [this] { return fakes.now; }, [] { return TimeZone(); },
                                                    std::move(handoff), std::move(services));
  }

  // Made in this order, gone in the other; the model fixture, whose folders
  // they write in, goes last and waits for the lanes first.
  BackgroundCompressor compressor_;
  std::unique_ptr<AppState> state_;
  std::unique_ptr<HistoryService> history_;
  std::unique_ptr<HotkeyCenter> hotkeys_;
  std::unique_ptr<ElementReader> reader_;
  std::unique_ptr<AccessibilitySwitch> switch_;
  std::unique_ptr<RecordingService> recording_;
};

}  // namespace pictrove
