#pragma once
// The application's view of whether it may read the screen, and the guide
// shown when it may not. On X11 the answer is whether a grab works: a probe
// grab stands in for the system's preflight check.
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QTimer>

#include "App/Shell/AppPaths.h"
#include "Core/Capture/PermissionGuide.h"
#include "Core/Capture/ScreenRecordingAccess.h"

namespace pictrove {

class AppState;
class DesktopService;
class DefaultsStore;
class DesktopBackend;
class DesktopShortcutService;
class PermissionWindow;
class ScreenBackend;

class PermissionController final : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* askedKey = "permission.screenRecording.asked";
  static constexpr int pollMilliseconds = 1500;

  // What the guide works with; each must outlive the controller.
  struct Uses {
    // Whether the welcome was finished.
    AppState& state;
    AppPaths paths;
    // Remembers that the person was asked.
    DefaultsStore& defaults;
    ScreenBackend& screen;
    // The shortcuts the guide lists, which the welcome may add to the
    // desktop's own key bindings.
    DesktopShortcutService& desktopShortcuts;
    // Tells why the desktop couldn't forget its answer.
    DesktopService& desktopService;
    // The session's backend.
    DesktopBackend& desktop;
  };

  // What lies beyond the guide; each must be set.
  struct Hooks {
    // The review of the other tool's settings found in the home folder.
    std::function<void()> showImport;
  };

  PermissionController(Uses uses, Hooks hooks);
  ~PermissionController() override;

  ScreenRecordingAccess access() const { return access_; }
  bool firstRun() const { return firstRun_; }
  bool isPolling() const { return poll_.isActive(); }
  // The desktop was asked for the screen and hasn't put its question up and
  // answered it yet: the guide says it waits, and takes no second press.
  bool waitsForTheDesktop() const { return askingDesktop_; }
  PermissionWindow* window() const { return window_.get(); }
  const AppPaths& paths() const { return uses_.paths; }
  // The welcome's offer to bring the other tool's settings along.
  void showImport() const { hooks_.showImport(); }

  // Starts this process again; set by the application (nothing by default).
  std::function<void()> relaunch;

  void refresh();
  // The desktop answered which shortcuts it binds: the guide says so anew.
  void shortcutsChanged() { Q_EMIT changed(); }
  void verifyCaptureIfAllowed();
  // A capture's question: whether the screen may be read now; where it may
  // not, a probe grab is tried where the guide allows one and the guide shows.
  // `again` is the capture that was asked: made once the person allows it
  // from that guide (the guide then closes), forgotten when the guide does.
  bool admitsCapture(std::function<void()> again = {});
  void showGuide(bool firstRun);
  void showLaunchGuideIfNeeded();
  void perform(PermissionGuide::Action action);
  void finish();

  // The guide for the current state.
  PermissionGuide guide() const;
  // Who decides whether Pictrove may see the screen here.
  PermissionGuide::Desktop desktop() const;
  PermissionGuide::Tray tray() const;

 Q_SIGNALS:
  void changed();

 private:
  ScreenRecordingSignals gatherSignals();
  // Whether the guide's first button adds the shortcuts to the desktop's own
  // key bindings: on the welcome, where the desktop runs them.
  bool welcomeAddsShortcuts() const;
  void askDesktop();
  bool otherAppTitlesVisibleNow();
  void startPolling();
  void pollTick();

  Uses uses_;
  Hooks hooks_;
  ScreenRecordingAccess access_ = ScreenRecordingAccess::notAsked;
  bool firstRun_ = false;
  std::unique_ptr<PermissionWindow> window_;
  QTimer poll_;
  bool missingAtLaunch_ = false;
  std::optional<bool> captureWorks_;
  bool otherAppTitlesVisible_ = false;
  // The desktop's own question is up: its answer comes with the still.
  bool askingDesktop_ = false;
  std::function<void()> asked_;
};

}  // namespace pictrove
