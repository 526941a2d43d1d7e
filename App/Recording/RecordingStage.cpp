#include "App/Recording/RecordingStage.h"

#include "App/Capture/ScreenPlacement.h"
#include "App/Recording/CountdownWindow.h"
#include "App/Recording/DesktopCover.h"
#include "App/Recording/RecordingController.h"
#include "App/Repro/ReproController.h"
#include "App/Shell/AppModel.h"
#include "Core/Capture/CaptureGeometry.h"
#include "Core/Capture/SelfTimer.h"
#include "Platform/ScreenBackend.h"

namespace pictrove {

RecordingStage::~RecordingStage() {
  delete countdown_;
  delete cover_;
}

void RecordingStage::prepare(const RecordingTarget& target, std::function<void(bool)> done) {
  tearDown();
  const RecordingPreferences settings = model_.preferences().recording;
  if (settings.hideDesktopIcons) {
    cover_ = DesktopCover::make(model_.screen(), target.display);
    if (cover_) cover_->show();
  }
  std::weak_ptr<int> alive = alive_;
  auto afterFocus = [this, alive, target, settings, done = std::move(done)]() mutable {
    if (!alive.lock()) return;
    auto ready = [this, done, target] {
      model_.repro().recordingWillStart(target);
      // The recording's end takes the stage down.
      model_.recorder().onEnd = [this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.lock()) tearDown();
      };
      done(true);
    };
    std::vector<int> ticks = SelfTimer::ticks(static_cast<int>(settings.countdownSeconds));
    if (ticks.empty()) {
      ready();
      return;
    }
    QRect frame = ScreenPlacement::screenRect(CaptureGeometry::global(target.localRect(), target.display),
                                              model_.screen().primaryScreenRect());
    countdown_ = new CountdownWindow(frame, model_.hotkeys());
    countdown_->run(ticks, [this, alive, ready, done](bool ranOut) {
      if (!alive.lock()) return;
      if (countdown_) countdown_->deleteLater();
      countdown_ = nullptr;
      if (!ranOut) {
        tearDown();
        done(false);
        return;
      }
      ready();
    });
  };
  if (settings.doNotDisturb && runShortcut) {
    focusOffShortcut_ = settings.focusOffShortcut;
    runShortcut(settings.focusOnShortcut, std::move(afterFocus));
  } else {
    afterFocus();
  }
}

void RecordingStage::tearDown() {
  model_.repro().recordingDidEnd();
  if (cover_) {
    cover_->hide();
    cover_->deleteLater();
    cover_ = nullptr;
  }
  if (focusOffShortcut_ && runShortcut) {
    std::string name = *focusOffShortcut_;
    focusOffShortcut_.reset();
    focusOffRunning_ = true;
    std::weak_ptr<int> alive = alive_;
    runShortcut(name, [this, alive] {
      if (!alive.lock()) return;
      focusOffRunning_ = false;
      auto waiting = std::move(afterFocusOff_);
      afterFocusOff_.clear();
      for (auto& then : waiting) then();
    });
  }
  focusOffShortcut_.reset();
}

void RecordingStage::tearDownBeforeQuit(std::function<void()> done) {
  if (countdown_) countdown_->cancel();
  tearDown();
  if (focusOffRunning_) afterFocusOff_.push_back(std::move(done));
  else done();
}

}  // namespace pictrove
