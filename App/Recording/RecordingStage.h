#pragma once
// Puts up what surrounds a recording and takes it down again: the desktop
// cover and the countdown, with the Focus Shortcuts run through a runner the
// stage is given, the clicks-and-keys overlay, the camera bubble, and the
// repro recorder for as long as the stage is up.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QPointer>

#include "App/Recording/CameraBubble.h"
#include "App/Recording/CameraStamp.h"
#include "App/Recording/CountdownWindow.h"
#include "App/Recording/InputOverlay.h"
#include "App/Recording/DesktopCover.h"
#include "App/Recording/RecordingTarget.h"
#include "Background/Background.h"
#include "Core/Recording/RecordingPreferences.h"

namespace pictrove {

class RecordingService;

class RecordingStage {
 public:
  // Turns Do Not Disturb on (`on`) or off with the name from the settings and
  // calls back when it is done (at most its time limit later). None turns nothing.
  using ShortcutRunner = std::function<void(const std::string& name, bool on, std::function<void()> done)>;

  explicit RecordingStage(RecordingService& service) : service_(service) {}
  ~RecordingStage();
  RecordingStage(const RecordingStage&) = delete;
  RecordingStage& operator=(const RecordingStage&) = delete;

  ShortcutRunner runShortcut;
  // Where the overlay reads clicks and keys and the bubble its picture; none
  // shows neither.
  std::function<std::unique_ptr<InputSource>()> makeInputSource;
  std::function<std::unique_ptr<CameraFeed>(const std::string& deviceID)> makeCameraFeed;

  // Puts the stage up for `target`; `done(true)` when the recording may
  // start, `done(false)` when the countdown was cancelled (the stage is then
  // down again). Installs the recorder's end handler.
  void prepare(const RecordingTarget& target, std::function<void(bool)> done);
  // Takes everything down; safe at any time.
  void tearDown();
  // Cancels a countdown, tears down and calls `done` once a Focus-off
  // Shortcut has finished.
  void tearDownBeforeQuit(std::function<void()> done);

  CountdownWindow* countdown() const { return countdown_; }
  DesktopCover* cover() const { return cover_; }
  InputOverlay* overlay() const { return overlay_; }
  CameraBubble* bubble() const { return bubble_; }
  // The feed of the camera drawn into the recorded pictures (the service's
  // camera stamp), where no bubble window can keep to a corner.
  CameraFeed* stampFeed() const { return stampFeed_.get(); }
  bool isIdle() const {
    return !countdown_ && !cover_ && !readingCover_ && !overlay_ && !bubble_ && !stampFeed_ && !focusOffShortcut_ &&
           !focusOffRunning_;
  }

 private:
  RecordingService& service_;
  std::unique_ptr<CameraFeed> stampFeed_;
  // The camera found before the countdown, for the bubble once it ends.
  std::unique_ptr<CameraFeed> cameraFeed_;
  QPointer<CountdownWindow> countdown_;
  QPointer<DesktopCover> cover_;
  // The desktop picture being read for the cover; the stage goes on once it is.
  bool readingCover_ = false;
  // Continues `prepare` once the cover is up, or known to be none.
  void afterCover(const RecordingTarget& target, const RecordingPreferences& settings, std::function<void(bool)> done);
  // Put up once the countdown is over, so neither shows in it.
  void showExtras(const RecordingTarget& target, const RecordingPreferences& settings);
  std::unique_ptr<InputSource> input_;
  QPointer<InputOverlay> overlay_;
  QPointer<CameraBubble> bubble_;
  std::optional<std::string> focusOffShortcut_;
  bool focusOffRunning_ = false;
  std::vector<std::function<void()>> afterFocusOff_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  Background::Owner owner_;
};

}  // namespace pictrove
