#pragma once
// Puts up what surrounds a recording and takes it down again: the desktop
// cover and the countdown, with the Focus Shortcuts run through a runner the
// stage is given, and the repro recorder for as long as the stage is up. The
// clicks-and-keys overlay and the camera bubble join here once they exist.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QPointer>

#include "App/Recording/CountdownWindow.h"
#include "App/Recording/DesktopCover.h"
#include "App/Recording/RecordingTarget.h"

namespace pictrove {

class AppModel;

class RecordingStage {
 public:
  // Runs a Focus Shortcut by name and calls back when it is done (at most
  // its time limit later). None runs no Shortcut.
  using ShortcutRunner = std::function<void(const std::string& name, std::function<void()> done)>;

  explicit RecordingStage(AppModel& model) : model_(model) {}
  ~RecordingStage();
  RecordingStage(const RecordingStage&) = delete;
  RecordingStage& operator=(const RecordingStage&) = delete;

  ShortcutRunner runShortcut;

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
  bool isIdle() const { return !countdown_ && !cover_ && !focusOffShortcut_ && !focusOffRunning_; }

 private:
  AppModel& model_;
  QPointer<CountdownWindow> countdown_;
  QPointer<DesktopCover> cover_;
  std::optional<std::string> focusOffShortcut_;
  bool focusOffRunning_ = false;
  std::vector<std::function<void()>> afterFocusOff_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace pictrove
