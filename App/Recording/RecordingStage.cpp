/*
 * Builds and clears the surroundings of a recording as a chain of steps, some of which finish
 * later. prepare looks for the camera and puts up the cover, afterCover runs the Focus shortcut
 * and the countdown, and showExtras adds the overlay and the camera last, just before
 * `done(true)`. The settings are read once in prepare and carried along by value, so a change made
 * during the countdown waits for the next recording. Shortcut and countdown callbacks check alive_
 * before they touch the stage. The recorder's end leads back to tearDown, which prepare also runs
 * first.
 */
#include "App/Recording/RecordingStage.h"

#include "App/Capture/ScreenPlacement.h"
#include "App/Capture/ElementReader.h"
#include "App/Recording/CountdownWindow.h"
#include "App/Recording/DesktopCover.h"
#include "App/Recording/RecordingController.h"
#include "App/Repro/ReproController.h"
#include "App/Recording/RecordingService.h"
#include "Core/Capture/CaptureGeometry.h"
#include "Core/Recording/CameraPermission.h"
#include "Core/Recording/RecordingCountdown.h"
#include "App/SendToAgent/AgentToast.h"
#include "Platform/Linux/Accessibility/AccessibilitySwitch.h"
#include "Platform/DesktopBackend.h"
#include "Platform/ScreenBackend.h"

namespace pictrove {

namespace {

// The overlay's name among the holders of the session's accessibility.
constexpr const char* overlayUser = "clicksAndKeys";

}  // namespace

// A QPointer only watches its widget, so these are deleted by hand; the overlay goes while input_,
// which it refers to, still exists.
RecordingStage::~RecordingStage() {
  delete countdown_;
  delete cover_;
  delete overlay_;
  delete bubble_;
}

void RecordingStage::showExtras(const RecordingTarget& target, const RecordingPreferences& settings) {
  const Rect primary = service_.desktop().screen.primaryScreenRect();
  const bool keys = settings.showKeystrokes;
  if ((settings.showClicks || keys) && makeInputSource) input_ = makeInputSource();
  if (input_) {
    // The whole display, also for an area, so that clicks anywhere on it
    // show; the key label sits inside what is recorded.
    QRect frame = ScreenPlacement::screenRect(target.display.frame, primary);
    QRect recorded = ScreenPlacement::screenRect(CaptureGeometry::global(target.localRect(), target.display), primary);
    InputOverlay::Options options{settings.showClicks, keys, settings.showAllKeystrokes,
                                  service_.desktop().screen.composites()};
    ElementReader& reader = service_.desktop().elementReader;
    overlay_ = new InputOverlay(frame, recorded, options, *input_,
                                [&reader](std::int32_t pid, QObject* context,
                                          std::function<void(SecureInput::FocusedField)> done) {
                                  reader.readFocus(pid, context, std::move(done));
                                });
    if (keys) {
      // Programs answer for their fields only with the session's accessibility on.
      service_.desktop().accessibilitySwitch.hold(overlayUser, true);
      // The answer may come after tearDown has deleted the overlay; the captured QPointer is null
      // by then and the answer is dropped.
      reader.askAllowed(overlay_, [overlay = overlay_](bool answers) {
        if (overlay) overlay->allowKeys(answers);
      });
    }
    overlay_->start();
  }
  // No camera, no bubble: an empty one would only cover what is recorded.
  std::unique_ptr<CameraFeed> feed = std::move(cameraFeed_);
  if (!settings.camera.enabled || !feed) return;
  // Where the desktop places windows itself no window keeps to the corner:
  // the camera is drawn into the recorded pictures there instead.
  if (service_.abilities().withheld(DesktopAbility::windowPlacement)) {
    std::shared_ptr<CameraStamp> stamp = service_.cameraStamp();
    stamp->show(settings.camera, target.display.scale);
    // The handler holds the stamp itself, not the stage, and is set before start() so the first
    // picture already has somewhere to go.
    feed->onFrame = [stamp](const QImage& picture) { stamp->setPicture(picture); };
    stampFeed_ = std::move(feed);
    stampFeed_->start();
    return;
  }
  QRect area = ScreenPlacement::screenRect(CaptureGeometry::global(target.localRect(), target.display), primary);
  std::weak_ptr<int> alive = alive_;
  bubble_ = new CameraBubble(area, target.display.scale, settings.camera, std::move(feed),
                             [this, alive](ScreenCorner corner) {
                               if (!alive.lock()) return;
                               // Read afresh rather than taken from the recording's snapshot, so
                               // saving the corner doesn't undo other changes made meanwhile.
                               CapturePreferences preferences = service_.preferences();
                               preferences.recording.camera.corner = corner;
                               service_.setPreferences(std::move(preferences));
                             });
  bubble_->show();
  bubble_->raise();
  bubble_->feed().start();
}

void RecordingStage::prepare(const RecordingTarget& target, std::function<void(bool)> done) {
  tearDown();
  const RecordingPreferences settings = service_.preferences().recording;
  // A missing camera is said before the countdown, while our windows show:
  // on X11 they are hidden once the recording runs, a notice with them.
  if (settings.camera.enabled && makeCameraFeed) {
    cameraFeed_ = makeCameraFeed(settings.camera.deviceID);
    if (!cameraFeed_->hasCamera()) {
      cameraFeed_.reset();
      if (auto skipped = CameraPermission::whenRecordingStarts(true, CameraAuthorization::restricted))
        service_.desktop().toast.show(QString::fromStdString(skipped->message), QStringLiteral("web.camera"), 3.5);
    }
  }
  // A cover the desktop may put above the windows would record only the
  // wallpaper: where it can't be kept below them there is none.
  if (settings.hideDesktopIcons && !service_.abilities().withheld(DesktopAbility::windowStacking)) {
    cover_ = DesktopCover::ofRoot(service_.desktop().screen, target.display);
    if (cover_) {
      cover_->show();
    } else {
      // The desktop's own picture is a file to decode: read off the GUI thread.
      readingCover_ = true;
      const QRect frame =
          ScreenPlacement::screenRect(target.display.frame, service_.desktop().screen.primaryScreenRect());
      // The worker gets copies and touches no member. The result handler uses `this` without an
      // alive_ check because the job is tied to owner_, which goes with the stage.
      Background::run(
          Background::pool(), owner_,
          [names = service_.abilities().names, environment = processEnvironment(), size = frame.size(),
           scale = target.display.scale] { return DesktopCover::readWallpaper(names, environment, size, scale); },
          [this, frame, target, settings,
           done = std::move(done)](std::optional<DesktopCover::Wallpaper> wallpaper) mutable {
            readingCover_ = false;
            if (wallpaper) {
              cover_ = DesktopCover::of(frame, std::move(*wallpaper));
              cover_->show();
            }
            afterCover(target, settings, std::move(done));
          });
      // `done` now belongs to the handler above, which goes on to afterCover itself; running on
      // here would start the steps a second time with a moved-from `done`.
      return;
    }
  }
  afterCover(target, settings, std::move(done));
}

void RecordingStage::afterCover(const RecordingTarget& target, const RecordingPreferences& settings,
                                std::function<void(bool)> done) {
  std::weak_ptr<int> alive = alive_;
  // Holds copies of target and settings, since it may run long after the caller's references are
  // gone. If the stage has died by then, `done` is not called.
  auto afterFocus = [this, alive, target, settings, done = std::move(done)]() mutable {
    if (!alive.lock()) return;
    auto ready = [this, done, target, settings] {
      service_.repro().recordingWillStart(target);
      showExtras(target, settings);
      // The recording's end takes the stage down.
      service_.recorder().onEnd = [this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.lock()) tearDown();
      };
      done(true);
    };
    std::vector<std::int64_t> ticks = RecordingCountdown::ticks(settings.countdownSeconds);
    if (ticks.empty()) {
      ready();
      return;
    }
    QRect frame = ScreenPlacement::screenRect(CaptureGeometry::global(target.localRect(), target.display),
                                              service_.desktop().screen.primaryScreenRect());
    countdown_ = new CountdownWindow(frame, service_.desktop().hotkeys);
    // The countdown's Escape comes through the global hotkeys; where the desktop withholds those,
    // the window has to take the keyboard itself to hear it.
    countdown_->takesKeyboard = service_.abilities().withheld(DesktopAbility::globalInput).has_value();
    countdown_->run(ticks, [this, alive, ready, done](bool ranOut) {
      if (!alive.lock()) return;
      // The window is still inside its own callback, so it is deleted later; the pointer is
      // cleared now so that countdown() and isIdle() no longer count it.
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
    // Noted before the shortcut that turns it on has run, so a tearDown during the wait still
    // turns it off again.
    focusOffShortcut_ = settings.focusOffShortcut;
    runShortcut(settings.focusOnShortcut, true, std::move(afterFocus));
  } else {
    afterFocus();
  }
}

void RecordingStage::tearDown() {
  // prepare comes through here with nothing recorded yet, so recordingDidEnd has to bear a call
  // without a start.
  service_.repro().recordingDidEnd();
  if (overlay_) {
    overlay_->stop();
    // Deleted at once, unlike the bubble and the cover, because it refers to the input source that
    // is reset just below.
    delete overlay_;
    overlay_ = nullptr;
    service_.desktop().accessibilitySwitch.hold(overlayUser, false);
  }
  input_.reset();
  cameraFeed_.reset();
  if (stampFeed_) {
    stampFeed_->stop();
    stampFeed_.reset();
  }
  service_.cameraStamp()->hide();
  if (bubble_) {
    bubble_->feed().stop();
    bubble_->hide();
    bubble_->deleteLater();
    bubble_ = nullptr;
  }
  if (cover_) {
    cover_->hide();
    cover_->deleteLater();
    cover_ = nullptr;
  }
  if (focusOffShortcut_ && runShortcut) {
    std::string name = *focusOffShortcut_;
    // The name is cleared and the flag set before the call: a repeated tearDown can't run the
    // shortcut twice, and a runner that answers at once finds the flag already up.
    focusOffShortcut_.reset();
    focusOffRunning_ = true;
    std::weak_ptr<int> alive = alive_;
    runShortcut(name, false, [this, alive] {
      if (!alive.lock()) return;
      focusOffRunning_ = false;
      // Moved to a local first, so a waiter may add another or end the stage without disturbing
      // the loop.
      auto waiting = std::move(afterFocusOff_);
      afterFocusOff_.clear();
      for (auto& then : waiting) then();
    });
  }
  focusOffShortcut_.reset();
}

void RecordingStage::tearDownBeforeQuit(std::function<void()> done) {
  // tearDown leaves the countdown alone, so it is cancelled here first.
  if (countdown_) countdown_->cancel();
  tearDown();
  if (focusOffRunning_) afterFocusOff_.push_back(std::move(done));
  else done();
}

}  // namespace pictrove
