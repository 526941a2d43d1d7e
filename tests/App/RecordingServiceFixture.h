#pragma once
// The recording service alone, built from a model fixture's folders and
// fakes without the rest of the application (its model is never made). The
// recording's sources, compressor, repro input and desktop session are the
// fakes' own when a test sets them before first use, as the root takes them.
// The capture flow's start, end and stills are done here as the capture
// service does them; what the service hands on to the other features is
// noted.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/Capture/ElementReader.h"
#include "App/Capture/HotkeyCenter.h"
#include "App/Compression/BackgroundCompressor.h"
#include "App/History/HistoryService.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/Recording/RecordingService.h"
#include "App/Shell/AppState.h"
#include "App/Shell/ShellWindows.h"
#include "Platform/DesktopBackend.h"
#include "Platform/FrameSource.h"
#include "Platform/Linux/Accessibility/AccessibilitySwitch.h"
#include "tests/App/AppTestSupport.h"

namespace pictrove {

class RecordingServiceFixture {
 public:
  // How often the service asked for the machine's zone.
  int zoneReads = 0;
  RecordingService& recording() {
    if (!recording_) make();
    return *recording_;
  }
  AppState& state() {
    recording();
    return *state_;
  }
  const CaptureHistory& history() { return recording().history().history(); }
  ElementReader& elementReader() {
    recording();
    return *reader_;
  }
  void change(const std::function<void(CapturePreferences&)>& edit) {
    CapturePreferences p = state().preferences();
    edit(p);
    state().setPreferences(p);
  }

  ModelFixture fakes;
  // The short notice recording says things with.
  AgentToast toast;
  // No cards are up here.
  ShellWindows windows;
  std::vector<std::filesystem::path> revealed;
  std::vector<CaptureItem> copied;
  // The screen-access guide shown, by the gate or for a start refused.
  int guidesShown = 0;
  int recordingSettingsShown = 0;
  // How recordings' parts are written; null: to their files.
  std::function<long(int fd, const std::uint8_t* bytes, std::size_t size)> writeParts;

 private:
  // The capture flow's start as the capture service has it: one at a time,
  // and only while a grab works.
  bool beginCapture() {
    if (state_->isPicking()) return false;
    if (!fakes.screen.probeGrab()) {
      ++guidesShown;
      return false;
    }
    state_->setPicking(true);
    return true;
  }
  void endCapture() {
    fakes.surfaces.showOwnWindows();
    state_->setPicking(false);
  }
  void freezeDisplays(const std::vector<DisplayInfo>& displays, std::function<void(Stills)> then,
                      std::function<void(const CaptureError&)> failed) {
    fakes.surfaces.clearForGrab([this, displays, then = std::move(then), failed = std::move(failed)] {
      Stills stills;
      for (const DisplayInfo& display : displays) {
        GrabResult grab = fakes.screen.grabDisplay(display, false);
        if (auto* error = std::get_if<CaptureError>(&grab)) {
          if (failed) return failed(*error);
          if (error->kind == CaptureError::Kind::permissionMissing) ++guidesShown;
          else present(error->message());
          endCapture();
          return;
        }
        stills[display.id] = std::get<GrabbedImage>(grab).image;
      }
      then(std::move(stills));
    });
  }
  void present(const std::string& sentence) { fakes.alerts.show("Pictrove couldn't finish that", sentence); }

  void make() {
    state_ = std::make_unique<AppState>(fakes.defaults);
    history_ = std::make_unique<HistoryService>(*state_, fakes.paths, fakes.alerts, fakes.trashCan, fakes.opener,
                                                windows);
    EXPECT_TRUE(serveEventsUntil([this] { return history_->isLoaded(); }));
    hotkeys_ = std::make_unique<HotkeyCenter>(fakes.hotkeys);
    reader_ = std::make_unique<ElementReader>(
        fakes.makeAccessibilityElements ? fakes.makeAccessibilityElements : [elements = fakes.elements] {
          return std::unique_ptr<AccessibilityElements>(std::make_unique<FakeAccessibilityElements>(elements));
        });
    switch_ = std::make_unique<AccessibilitySwitch>(
        std::shared_ptr<AccessibilityStatus>(&fakes.accessibilityStatus, [](AccessibilityStatus*) {}));
    RecordingService::Handoff handoff;
    handoff.beginCapture = [this] { return beginCapture(); };
    handoff.endCapture = [this] { endCapture(); };
    handoff.freezeDisplays = [this](const std::vector<DisplayInfo>& displays, std::function<void(Stills)> then,
                                    std::function<void(const CaptureError&)> failed) {
      freezeDisplays(displays, std::move(then), std::move(failed));
    };
    handoff.noteFrontmost = [] {};
    handoff.present = [this](const std::string& sentence) { present(sentence); };
    handoff.showPermissionGuide = [this] { ++guidesShown; };
    handoff.copy = [this](const CaptureItem& item) { copied.push_back(item); };
    handoff.reveal = [this](const std::filesystem::path& file) { revealed.push_back(file); };
    handoff.showRecordingSettings = [this] { ++recordingSettingsShown; };
    RecordingService::Services services;
    services.makeFrameSource = [this] { return fakes.desktopServices().makeFrameSource(); };
    services.makeAudioSource = fakes.makeAudioSource;
    services.compressor = fakes.compressor != nullptr ? fakes.compressor : &compressor_;
    services.makeReproInput = fakes.makeReproInput;
    services.cameras = std::shared_ptr<CameraList>(&fakes.cameras, [](CameraList*) {});
    // Read at each write: a test sets it after the service was made.
    services.writeParts = [this](int fd, const std::uint8_t* bytes, std::size_t size) {
      return writeParts ? writeParts(fd, bytes, size) : ::write(fd, bytes, size);
    };
    RecordingService::Desktop desktop{fakes.screen, fakes.surfaces, fakes.clipboard,     fakes.opener, *hotkeys_,
                                      *reader_,     *switch_,       fakes.accessibility, toast,        windows,
                                      fakes.desktopServices().session(), fakes.folderChooser};
    recording_ = std::make_unique<RecordingService>(*state_, fakes.paths, fakes.alerts, *history_, desktop,
                                                    [this] { return fakes.now; },
                                                    [this] {
                                                      ++zoneReads;
                                                      return TimeZone();
                                                    },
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
