#pragma once
// The capture service alone, built from a model fixture's folders and fakes
// without the rest of the application (its model is never made), on the
// services the AI controller's fixture makes. What the service hands on to the
// screen-access guide, Settings, the cards, the editor and smart paste is noted
// here; the AI is a real one, made on first need as the root makes it, and
// what it presents shows as the capture flows' alert. The gate here only asks
// whether a grab works, as the permission controller does on X11; tests of
// the guide itself build the controller on this fixture.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Beautify/BeautifyService.h"
#include "App/Capture/CaptureService.h"
#include "App/Editor/EditorOpener.h"
#include "App/QuickAccess/QuickAccessPresenter.h"
#include "App/Recording/FinishedRecordings.h"
#include "Platform/DesktopBackend.h"
#include "tests/App/AIControllerFixture.h"

namespace pictrove {

class CaptureServiceFixture : public AIControllerFixture {
 public:
  struct Cards final : QuickAccessPresenter {
    std::vector<CaptureItem> shown;
    // Whether each card's file was whole on the disk when the card came.
    std::vector<bool> fileWritten;
    void show(const CaptureItem& item) override {
      shown.push_back(item);
      std::error_code error;
      fileWritten.push_back(std::filesystem::file_size(item.url, error) > 0 && !error);
    }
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

  // The recordings handed on as just ended, with their sizes; the recording
  // service is not part of this fixture.
  struct Recordings final : FinishedRecordings {
    std::vector<std::filesystem::path> finished;
    std::vector<QSize> sizes;
    void recordingFinished(const std::filesystem::path& file, QSize pixelSize) override {
      finished.push_back(file);
      sizes.push_back(pixelSize);
    }
  };

  CaptureService& capture() {
    state();
    return *capture_;
  }
  BeautifyService& beautify() {
    state();
    return *beautify_;
  }
  bool isPicking() { return state().isPicking(); }

  // New services on the same folders, as after quitting and starting again:
  // what was being written is finished first, then `whileStopped` runs.
  CaptureService& restart(const std::function<void()>& whileStopped = {}) {
    AIControllerFixture::restart(whileStopped);
    return capture();
  }

  // Put up in `windows`, the cards and the editor get what the service hands
  // them; down (as before the root has them) it hands them nothing. A test
  // may put up cards and an editor of its own instead.
  Cards cards;
  Editor editor;
  Recordings recordings;
  // The screen-access guide shown, by the gate or for a grab refused.
  int guidesShown = 0;
  // The copies smart paste was told of; it adds nothing to them.
  std::vector<CaptureItem> pasteCopies;

 protected:
  void build() override {
    beautify_ = std::make_unique<BeautifyService>(state(), fakes.paths, fakes.screen, fakes.clipboard,
                                                  historyService(), [this] { return fakes.now; });
    DesktopServices& desktop = fakes.desktopServices();
    CaptureService::Uses uses{state(),         fakes.paths, fakes.defaults,  fakes.screen,          fakes.surfaces,
                              fakes.clipboard, fakes.sound, fakes.alerts,    toast,                 historyService(),
                              sendToAgent(),   *beautify_,  elementReader(), desktop.ownWindows(), ai(),
                              windows,         desktop.session()};
    CaptureService::Hooks hooks;
    hooks.now = [this] { return fakes.now; };
    hooks.timeZone = [] { return TimeZone(); };
    // The screen may be read while a grab works.
    hooks.mayReadScreen = [this](std::function<void()>) {
      if (fakes.screen.probeGrab()) return true;
      ++guidesShown;
      return false;
    };
    hooks.showPermissionGuide = [this] { ++guidesShown; };
    hooks.pasteMarkdown = [this](const CaptureItem& item) {
      pasteCopies.push_back(item);
      return std::function<std::string()>();
    };
    hooks.showSettings = [this](SettingsTab tab) { settingsShown.push_back(tab); };
    hooks.beep = [this] { ++beeps; };
    capture_ = std::make_unique<CaptureService>(std::move(uses), std::move(hooks));
  }

  // The capture service first, while what its last screenshots reach is
  // still there.
  void drop() override {
    capture_.reset();
    beautify_.reset();
    AIControllerFixture::drop();
  }

  void present(const std::string& sentence) override {
    if (capture_) capture_->present(sentence);
  }

 private:
  // Gone in the other order than made, before the services they use.
  std::unique_ptr<BeautifyService> beautify_;
  std::unique_ptr<CaptureService> capture_;
};

}  // namespace pictrove
