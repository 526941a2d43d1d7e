#include "App/Permission/PermissionController.h"
#include "App/Shortcuts/DesktopShortcutService.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include "App/Permission/PermissionWindow.h"
#include "App/Shell/DesktopService.h"
#include "App/Shell/AppState.h"
#include "Core/Base/DefaultsStore.h"
#include "Core/Capture/ScreenRecordingSignals.h"
#include "Platform/DesktopBackend.h"
#include "Platform/ScreenBackend.h"

namespace pictrove {

PermissionController::PermissionController(Uses uses, Hooks hooks)
    : uses_(std::move(uses)), hooks_(std::move(hooks)) {
  poll_.setInterval(pollMilliseconds);
  connect(&poll_, &QTimer::timeout, this, [this] { pollTick(); });
  missingAtLaunch_ = !uses_.screen.probeGrab();
  refresh();
  verifyCaptureIfAllowed();
}

PermissionController::~PermissionController() = default;

PermissionGuide::Desktop PermissionController::desktop() const {
  return uses_.desktop.kind() == DesktopKind::wayland ? PermissionGuide::Desktop::wayland
                                                      : PermissionGuide::Desktop::x11;
}

PermissionGuide::Tray PermissionController::tray() const {
  return uses_.desktop.abilities().tray() == TrayPlace::gnomeTopBar ? PermissionGuide::Tray::gnomeTopBar
                                                                    : PermissionGuide::Tray::panel;
}

ScreenRecordingSignals PermissionController::gatherSignals() {
  ScreenRecordingSignals signals;
  signals.preflight = uses_.screen.probeGrab();
  // Where the desktop asks, the first run's guide is where it does.
  if (desktop() == PermissionGuide::Desktop::wayland)
    signals.preflight = signals.preflight && (uses_.defaults.boolValue(askedKey).value_or(false) ||
                                              uses_.state.preferences().hasCompletedOnboarding);
  signals.captureWorks = captureWorks_;
  signals.askedBefore = uses_.defaults.boolValue(askedKey).value_or(false);
  // A desktop that refused stills has asked the person, whoever asked it.
  if (desktop() == PermissionGuide::Desktop::wayland && !uses_.screen.probeGrab()) signals.askedBefore = true;
  signals.missingAtLaunch = missingAtLaunch_;
  signals.otherAppTitlesVisible = otherAppTitlesVisible_;
  return signals;
}

PermissionGuide PermissionController::guide() const {
  const CapturePreferences& preferences = uses_.state.preferences();
  const AppPaths& paths = uses_.paths;
  SaveFolders savedIn{preferences.saveFolder(paths.saveFolders, CaptureKind::screenshot),
                      preferences.saveFolder(paths.saveFolders, CaptureKind::recording)};
  return PermissionGuide::guide(access_, firstRun_, savedIn, paths.home.string(), desktop(),
                                uses_.desktopShortcuts.guideShortcuts(welcomeAddsShortcuts()), tray());
}

void PermissionController::refresh() {
  // Until the desktop has answered its own question, nothing it said is known.
  if (askingDesktop_) return;
  ScreenRecordingAccess next = PermissionGuide::access(gatherSignals());
  if (next == access_) return;
  access_ = next;
  Q_EMIT changed();
  if (access_ != ScreenRecordingAccess::granted || !asked_) return;
  std::function<void()> again = std::exchange(asked_, nullptr);
  if (!window_ || !window_->isVisible()) return;
  // Allowed from the guide a capture opened: that capture is made now, with
  // the guide out of the way.
  window_->close();
  QTimer::singleShot(0, this, std::move(again));
}

bool PermissionController::admitsCapture(std::function<void()> again) {
  // A capture asked anew takes the place of one the guide was holding.
  asked_ = nullptr;
  refresh();
  if (access() == ScreenRecordingAccess::granted) return true;
  verifyCaptureIfAllowed();
  showGuide(false);
  asked_ = std::move(again);
  return false;
}

void PermissionController::verifyCaptureIfAllowed() {
  // A grab answers at once here, so a probe never overlaps another.
  if (!PermissionGuide::mayVerifyCapture(gatherSignals())) return;
  ScreenBackend& screen = uses_.screen;
  captureWorks_ = !screen.displays().empty() && screen.probeGrab();
  refresh();
}

bool PermissionController::otherAppTitlesVisibleNow() {
  std::vector<ScreenRecordingSignals::WindowInfo> windows;
  for (const WindowCandidate& w : uses_.screen.windowsFrontToBack())
    windows.push_back({w.ownerPID, w.appName.value_or(""), w.layer, w.title});
  return ScreenRecordingSignals::otherAppTitlesVisibleIn(windows, uses_.screen.ownPid());
}

void PermissionController::showGuide(bool firstRun) {
  if (firstRun_ != firstRun) {
    firstRun_ = firstRun;
    Q_EMIT changed();
  }
  refresh();
  if (!window_) {
    window_ = std::make_unique<PermissionWindow>(*this);
    // Centred once; a window manager would otherwise place it where the
    // screen is free, below whatever stands in the middle.
    if (QScreen* screen = QGuiApplication::primaryScreen())
      window_->move(screen->availableGeometry().center() - window_->rect().center());
  }
  window_->present();
  startPolling();
}

void PermissionController::showLaunchGuideIfNeeded() {
  refresh();
  if (!PermissionGuide::launchGuide(access_, uses_.state.preferences().hasCompletedOnboarding, {}, {}, desktop()))
    return;
  showGuide(true);
}

void PermissionController::startPolling() {
  poll_.stop();
  if (access_ == ScreenRecordingAccess::granted) return;
  poll_.start();
}

void PermissionController::pollTick() {
  if (window_ && window_->isVisible() && access_ != ScreenRecordingAccess::granted) {
    otherAppTitlesVisible_ = otherAppTitlesVisibleNow();
    verifyCaptureIfAllowed();
    refresh();
    return;
  }
  poll_.stop();
  // The guide went without an answer: its capture isn't made later.
  if (!window_ || !window_->isVisible()) asked_ = nullptr;
}

bool PermissionController::welcomeAddsShortcuts() const {
  return firstRun_ && uses_.desktop.abilities().shortcuts == DesktopBackend::ShortcutWay::desktopBindings;
}

void PermissionController::askDesktop() {
  // Asking is taking a still: the desktop's portal asks the person while it
  // remembers no answer, and then remembers it.
  QPointer<PermissionController> self(this);
  askingDesktop_ = true;
  Q_EMIT changed();
  uses_.screen.takeStill([self] {
    if (!self) return;
    self->askingDesktop_ = false;
    Q_EMIT self->changed();
    self->refresh();
    // Back in front of the desktop's dialog, saying what it answered.
    if (self->window_ && self->window_->isVisible()) self->window_->present();
  });
}

void PermissionController::perform(PermissionGuide::Action action) {
  switch (action) {
    case PermissionGuide::Action::requestAccess:
      uses_.defaults.setValue(askedKey, true);
      if (desktop() == PermissionGuide::Desktop::wayland) {
        // The welcome's first button has the desktop run the shortcuts too,
        // as the welcome says.
        if (welcomeAddsShortcuts()) uses_.desktopShortcuts.addDesktopShortcuts();
        askDesktop();
        return;
      }
      // X11 has neither a system prompt nor a settings pane for this: asking
      // is trying a grab again. A yes is picked up by the next refresh.
      if (uses_.screen.probeGrab()) return;
      refresh();
      return;
    case PermissionGuide::Action::openSystemSettings:
      uses_.defaults.setValue(askedKey, true);
      if (desktop() == PermissionGuide::Desktop::wayland) {
        // The desktop asks only while it remembers no answer: it forgets its
        // "no", then asks again.
        QPointer<PermissionController> self(this);
        uses_.screen.forgetStillsAnswer([self](std::optional<std::string> problem) {
          if (!self) return;
          if (problem) return self->uses_.desktopService.present(*problem);
          self->askDesktop();
        });
        return;
      }
      otherAppTitlesVisible_ = otherAppTitlesVisibleNow();
      verifyCaptureIfAllowed();
      refresh();
      return;
    case PermissionGuide::Action::relaunch:
      if (relaunch) relaunch();
      return;
    case PermissionGuide::Action::done: finish(); return;
  }
}

void PermissionController::finish() {
  CapturePreferences preferences = uses_.state.preferences();
  preferences.hasCompletedOnboarding = true;
  uses_.state.setPreferences(std::move(preferences));
  poll_.stop();
  if (window_) window_->close();
}

}  // namespace pictrove
