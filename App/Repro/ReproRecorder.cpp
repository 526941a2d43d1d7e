/*
 * Turns raw presses into log events stamped with the time in the video. Both handlers drop a press
 * when videoTime() has no answer or when it went to one of the program's own windows, and then
 * note the program it was meant for. A key is logged at once, but a click may first wait for the
 * element reader, so it can enter the log after a later press. Nothing is added once stop() has
 * run.
 */
#include "App/Repro/ReproRecorder.h"

#include <QPointer>

#include "App/Capture/ElementReader.h"
#include "Core/Capture/WindowHitTest.h"
#include "Core/Repro/ReproElement.h"
#include "Core/Repro/ReproPress.h"
#include "Platform/ScreenBackend.h"

namespace pictrove {

namespace {

constexpr const char* unknownApp = "Unknown app";

}  // namespace

ReproLog ReproRecorder::header(const RecordingTarget& target, Date now, std::string system, std::string recorder,
                               bool accessibility) {
  ReproLog log;
  log.startedAt = now;
  log.macOS = std::move(system);
  log.recorder = std::move(recorder);
  // The size is that of the recorded area, the same rectangle click() places presses against.
  Rect recorded = target.localRect();
  log.width = recorded.width();
  log.height = recorded.height();
  log.accessibility = accessibility;
  return log;
}

ReproRecorder::ReproRecorder(const RecordingTarget& target, ReproLog header, Services services)
    : target_(target), log_(std::move(header)), services_(std::move(services)) {}

ReproRecorder::~ReproRecorder() {
  // A recorder destroyed without stop() still silences its input, so the input has to outlive it.
  if (input_ != nullptr) input_->stop();
}

void ReproRecorder::start(ReproInput* input) {
  if (input == nullptr) return;
  input_ = input;
  QPointer<ReproRecorder> self(this);
  ReproInput::Keys keys;
  // Without the accessibility bus a password field can't be told from another, so keys stays empty
  // and the input reports no key presses at all.
  if (log_.accessibility)
    keys = [self](const ReproKeyPress& press) {
      if (self) self->key(press);
    };
  input_->start(
      [self](const ReproPointerPress& press) {
        if (self) self->click(press);
      },
      std::move(keys));
}

ReproLog ReproRecorder::stop() {
  if (input_ != nullptr) input_->stop();
  input_ = nullptr;
  // The caller gets a copy of the log, and this flag keeps late answers from adding to log_
  // afterwards.
  stopped_ = true;
  return log_;
}

bool ReproRecorder::onOwnWindow(Point quartz, const std::vector<WindowCandidate>& windows) const {
  for (const WindowCandidate& window : windows)
    if (window.frame.contains(quartz)) return window.ownerPID == services_.screen.ownPid();
  return false;
}

ReproApp ReproRecorder::describe(const WindowCandidate& window) {
  // Kept per process, so a program has one name throughout the log, taken from the first of its
  // windows that was seen.
  if (auto it = apps_.find(window.ownerPID); it != apps_.end()) return it->second;
  ReproApp app;
  // The window's class names the program, as its desktop entry does.
  app.name = window.appName && !window.appName->empty() ? *window.appName : unknownApp;
  // The placeholder name is not an identifier: without a class, bundleID stays unset.
  if (window.appName && !window.appName->empty()) app.bundleID = window.appName;
  apps_[window.ownerPID] = app;
  return app;
}

void ReproRecorder::click(const ReproPointerPress& press) {
  if (stopped_) return;
  std::optional<double> time = services_.videoTime();
  if (!time) return;
  ScreenBackend& screen = services_.screen;
  Rect primary = screen.primaryScreenRect();
  // Window frames are kept from the primary display's top-left corner.
  Point quartz{press.at.x - primary.minX(), press.at.y - primary.minY()};
  std::vector<WindowCandidate> windows = screen.windowsFrontToBack();
  if (onOwnWindow(quartz, windows)) return;

  ReproEvent event;
  event.kind = press.right ? ReproEvent::Kind::rightClick : ReproEvent::Kind::click;
  event.time = *time;
  // Counts below 2 are a single click: 0 becomes 1, while 3 stays 3.
  event.clickCount = press.clickCount >= 2 ? press.clickCount : 1;
  ReproPress::Place place = ReproPress::place(quartz, primary.height(), target_.display.frame, target_.localRect());
  event.x = place.x;
  event.y = place.y;
  event.inRecording = place.inRecording;
  if (!place.inRecording) {
    // Nothing about what lay outside the recorded area is kept.
    log_.add(event);
    return;
  }

  std::optional<WindowCandidate> hit = WindowHitTest::topmost(quartz, windows, screen.ownPid());
  std::optional<ReproApp> app;
  std::int32_t pid = 0;
  // A window with a process id gives program, title and an element lookup. One without gives only
  // its name and title. With no window under the pointer the frontmost program is noted, but pid
  // stays 0, so no element is looked up.
  if (hit && hit->ownerPID > 0) {
    pid = hit->ownerPID;
    app = describe(*hit);
    event.window = hit->title;
  } else if (hit) {
    event.app = hit->appName;
    event.window = hit->title;
  } else if (std::optional<WindowCandidate> front = screen.frontmostWindow();
             front && front->ownerPID > 0 && front->ownerPID != screen.ownPid()) {
    app = describe(*front);
  }
  if (app) {
    event.app = app->name;
    event.bundleID = app->bundleID;
  }
  if (!log_.accessibility || services_.elements == nullptr || pid == 0) {
    log_.add(event, app);
    return;
  }
  QPointer<ReproRecorder> self(this);
  // Every click is named, in turn: a double click is two lookups.
  services_.elements->readEveryChain(press.at, pid, this, [self, event, app](Point, std::int32_t,
                                                                              std::vector<AccessibilityNode> chain) mutable {
    // Runs when the answer comes, by which time the recorder may be stopped or gone. The event was
    // copied with the time of the press, so a slow answer doesn't move the step.
    if (!self || self->stopped_) return;
    ReproElement element = ReproElement::labelled(chain);
    event.role = element.role;
    event.subrole = element.subrole;
    event.title = element.title;
    self->log_.add(event, app);
  });
}

void ReproRecorder::key(const ReproKeyPress& press) {
  if (stopped_) return;
  std::optional<double> time = services_.videoTime();
  if (!time) return;
  // A key press has no position, so the frontmost window stands for the program that got it.
  std::optional<WindowCandidate> front = services_.screen.frontmostWindow();
  // Keys typed into our own windows are the person working Pictrove.
  if (front && front->ownerPID == services_.screen.ownPid()) return;
  std::optional<ReproEvent> event =
      ReproPress::key(press.keyCode, press.modifiers, press.characters, press.focus, press.isRepeat, *time);
  // A press that ReproPress::key turns down leaves no trace, not even the program's name.
  if (!event) return;
  std::optional<ReproApp> app;
  if (front && front->ownerPID > 0) app = describe(*front);
  if (app) {
    event->app = app->name;
    event->bundleID = app->bundleID;
  }
  log_.add(*event, app);
}

}  // namespace pictrove
