#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

class QRect;
class QWindow;

#include "App/OpenImages/OpenImagesUses.h"
#include "App/QuickAccess/QuickAccessController.h"
#include "App/Settings/SettingsTab.h"
#include "App/Shell/AppPaths.h"
#include "App/Shell/StatusMenu.h"
#include "App/Shell/TrayIndicator.h"
#include "Core/Base/Date.h"
#include "Core/QuickAccess/CardWay.h"
#include "Core/Hotkeys/HotkeyAction.h"

namespace pictrove {

class AIController;
class ActionRunner;
class AgentController;
class Alerts;
class AppState;
class AppUpdater;
class BeautifyService;
class CaptureService;
class CommandPalette;
class DesktopBackend;
class DesktopNotifications;
class DesktopService;
class DesktopShortcutService;
class HistoryService;
class GrabbedShortcuts;
class HotkeyBackend;
class HotkeyCenter;
class OwnWindows;
class TrayMenuOnClick;
class PermissionController;
class Pins;
class RecordingNotice;
class RecordingService;
class ScreenBackend;
class SendToAgentService;
class ShortcutSheetController;
class SyncService;
class WhatsNewWindow;
class DesktopNotchScreens;
class NotchHUDController;
class RecordingTools;
class CaptureAI;
class BeautifyOpener;
class StatusWindow;
class TrayDropTarget;

// Starts the application around its services: the tray icon and its menu,
// the global shortcuts, the Quick Access cards and the notch, and the
// permission guide; answers a second launch; and lets every key grab go
// when the application quits.
class AppDelegate final : public QObject {
  Q_OBJECT

 public:
  struct Uses {
    AppState& state;
    AppPaths paths;
    HistoryService& history;
    RecordingService& recording;
    CaptureService& capture;
    SendToAgentService& sendToAgent;
    BeautifyService& beautify;
    HotkeyCenter& hotkeys;
    HotkeyBackend& hotkeyBackend;
    DesktopShortcutService& desktopShortcuts;
    ScreenBackend& screen;
    Alerts& alerts;
    DesktopService& desktop;
    // Our windows' handling on this desktop, and the session's backend for
    // how a card shows and its notification server.
    OwnWindows& ownWindows;
    DesktopBackend& session;
    CommandPalette& palette;
    Pins& pins;
    ShortcutSheetController& shortcutSheet;
    WhatsNewWindow& whatsNew;
    ActionRunner& actions;
    PermissionController& permission;
    SyncService& sync;
    AgentController& agents;
    AppUpdater& updates;
    AIController& ai;
    // Where the cards, the notch and whether the tray takes drops are set
    // once they are up, for the features that reach them.
    ShellWindows& windows;
    std::function<Date()> now;
    // What the tray menu, and the window in its place, show and run.
    StatusMenu::Uses menu;
    OpenImages::Uses openImages;
    // What the cards are made with, beside the desktop.
    QuickAccessController::Uses cards;
  };

  // What belongs to the root; each must be set.
  struct Hooks {
    std::function<void(SettingsTab)> showSettings;
    std::function<void()> showHistory;
    // A global shortcut's flow, and the registration of what is switched on.
    std::function<void(HotkeyAction)> perform;
    std::function<void()> registerHotkeys;
    // Whether a settings change that touches shortcuts registers them again.
    std::function<void(bool)> followShortcutSettings;
    // Closes the editors for the quit, each asking as a close does: false
    // when the person keeps one open.
    std::function<void(std::function<void(bool allClosed)>)> closeEditors;
    // What the editors hold unsaved, kept against a signal's quit that ends
    // unanswered, forgotten once answered; the next start opens it again,
    // `reopened` hearing the names.
    std::function<void()> keepEdits;
    std::function<void()> forgetKeptEdits;
    std::function<void(std::function<void(const std::vector<std::string>& names)> reopened)> reopenKeptEdits;
  };

  AppDelegate(Uses uses, Hooks hooks);
  ~AppDelegate() override;

  void applicationDidFinishLaunching();
  // What a start where no tray holds the icon says, for this many seconds.
  static QString noTrayNotice();
  static constexpr double noTrayNoticeSeconds = 5;
  // A timer, not a posted call: the events waiting are handled before it.
  static constexpr std::chrono::milliseconds launchWindowGap{1};
  // Another launch while we run: Settings on its General tab, or, where no
  // tray shows our icon, the window with the tray menu's items.
  void reopen();
  // Closes the editors, asking once about unsaved ones: kept open, the
  // application goes on as it was. Then quits at once when no recording runs,
  // is being saved or being staged; otherwise after the recording is saved
  // and the stage is down, or once its saving stood still `quitWaitLimit`,
  // whichever comes first: what a stalled disk holds stays where the next
  // start finds it. Asked again meanwhile, it goes on with the quit under way.
  void requestQuit();
  // A termination signal: the first quits as `requestQuit` does, one that
  // comes while a quit is under way ends the application at once. Either
  // way what the editors hold unsaved is kept first: nobody may be there to
  // answer (a logout sends one), and the next start offers it again.
  void quitOnSignal();
  static constexpr std::chrono::milliseconds quitWaitLimit{4000};
  void applicationWillTerminate();

  // The tray icon while recording: the red dot and the clock drawn into it
  // (a tray icon has no title), the pause bars while paused, a click stops.
  // Otherwise the menu, with the saving or compressing state drawn the same
  // way, and a recording problem told once per distinct text.
  void updateIndicator();
  void updateElapsed();
  void stopRecording();

  QSystemTrayIcon* statusItem() const { return statusItem_.get(); }
  QMenu& menu() { return menu_; }
  QuickAccessController* quickAccess() const { return quickAccess_.get(); }
  NotchHUDController* notch() const { return notch_.get(); }

  // The tray icon for a dark panel or a light one, each drawn once.
  static QIcon menuBarIcon(bool darkPanel = true);

 protected:
  // A quit asked of the application (the session ending, the desktop's
  // quit) takes the same road as the tray's.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Once the editors are closed: waits for a recording, within the limit.
  void finishThenQuit();
  void endNow();
  // Says what a run that ended before its recording was saved left.
  // The edits a signal's quit left unsaved, opened again.
  void tellKeptEdits(const std::vector<std::string>& names);
  void tellLeftovers(const std::vector<std::filesystem::path>& kept);
  // The cards and the notch leave the shell's windows; the palette, which
  // may be on a card, closes.
  void cardsGo();

  Uses uses_;
  Hooks hooks_;
  QMenu menu_;
  std::unique_ptr<QSystemTrayIcon> statusItem_;
  std::unique_ptr<DesktopNotchScreens> notchScreens_;
  std::unique_ptr<NotchHUDController> notch_;
  std::unique_ptr<RecordingTools> recordingTools_;
  // Quick Access holds it, so it goes after the cards.
  std::unique_ptr<BeautifyOpener> beautifyOpener_;
  std::unique_ptr<CaptureAI> captureAI_;
  std::unique_ptr<QuickAccessController> quickAccess_;
  std::unique_ptr<StatusWindow> statusWindow_;
  // The recording's controls where no tray holds them.
  std::unique_ptr<RecordingNotice> recordingNotice_;
  std::unique_ptr<TrayDropTarget> trayDrops_;
  std::unique_ptr<GrabbedShortcuts> grabbedShortcuts_;
  std::unique_ptr<TrayMenuOnClick> trayClick_;
  void showIndicator(const std::optional<TrayIndicator::State>& state);
  CardWay cardWay() const;
  DesktopNotifications* notifications() const;

  QTimer elapsedTimer_;
  QTimer quitWatch_;
  // What the tray icon shows now; none for the plain icon.
  std::optional<TrayIndicator::State> indicator_;
  qint64 shownIcon_ = 0;
  std::optional<std::string> shownRecordingError_;
  // Whether the panel the tray icon sits on is dark, as the desktop says.
  bool darkPanel_ = true;
  bool wasRecording_ = false;
  // A quit under way: asked, or past asking and waiting for a recording.
  bool quitting_ = false;
  bool ended_ = false;
  // Edits were kept for a signal's quit whose question isn't answered yet.
  bool editsKept_ = false;
};

}  // namespace pictrove
