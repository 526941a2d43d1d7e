#pragma once
// The composition root: the observed settings record and the capture
// history's service, the shortcut centre, and every feature's service and
// window coordinator. Each is built once, in the order its members are
// declared below, with what it uses; so it is taken down in reverse. The
// History window is made on first use, in its place in that order; the AI's
// engines and index load inside it on theirs. What a feature asks of a window
// or flow built after it goes through `AppRequests`, connected here; the
// windows put up after the services are found in `ShellWindows`. Nothing
// else in the application holds or reaches it; main and the tests take the
// services from here.
#include <filesystem>
#include <functional>
#include <memory>

#include <QObject>

#include "App/Capture/HotkeyCenter.h"
#include "App/Editor/EditorSession.h"
#include "App/Settings/SettingsUses.h"
#include "App/OpenImages/OpenImagesUses.h"
#include "App/QuickAccess/QuickAccessController.h"
#include "App/Shell/AppRequests.h"
#include "App/Shell/AppUpdater.h"
#include "App/Shell/AppServices.h"
#include "App/Shell/ShellWindows.h"
#include "App/Shell/AppState.h"
#include "App/Shell/StatusMenu.h"
#include "Core/History/CaptureHistory.h"
#include "Platform/DesktopServices.h"

namespace pictrove {

class AIController;
class AccessibilitySwitch;
class ActionRunner;
class AgentController;
class AppDelegate;
class BeautifyService;
class CaptureBarWindow;
class CapturePresses;
class CaptureService;
class ClipboardContents;
class CommandPalette;
class DeleteLastController;
class DesktopService;
class DesktopShortcutService;
class EditorOpener;
class EditorWindows;
class ElementReader;
class HistoryService;
class HistoryWindow;
class MeasureService;
class NotchHUDController;
class PairService;
class PermissionController;
class Pins;
class RecordingService;
class SendToAgentService;
class ShortcutSheetController;
class SmartPasteController;
class SyncService;
class WhatsNewWindow;
class WindowCoordinator;

class AppModel final : public QObject {
  Q_OBJECT

 public:
  using Services = AppServices;

  explicit AppModel(Services services);
  ~AppModel() override;

  // The observed settings and picking flag; a saved change of the settings
  // runs what follows from it (shortcuts, retention, clean capture, search).
  AppState& state() { return state_; }
  const CapturePreferences& preferences() const { return state_.preferences(); }
  void setPreferences(CapturePreferences preferences) { state_.setPreferences(std::move(preferences)); }
  bool isPicking() const { return state_.isPicking(); }
  void setPicking(bool picking) { state_.setPicking(picking); }
  HistoryService& historyService() { return *historyService_; }
  const CaptureHistory& history() const;
  void setHistory(CaptureHistory history);

  // What the services were built with.
  DefaultsStore& defaults() { return services_.defaults; }
  const AppPaths& paths() const { return services_.paths; }
  Alerts& alerts() { return services_.alerts; }
  Date now() const { return services_.now(); }
  TimeZone timeZone() const { return services_.timeZone(); }
  DesktopServices& desktop() { return services_.desktop; }
  HotkeyCenter& hotkeys() { return hotkeys_; }
  // The beep, showing and opening files, and sentences above our windows.
  DesktopService& desktopService() { return *desktopService_; }

  // The features' services, built at start.
  CaptureService& capture() { return *capture_; }
  RecordingService& recording() { return *recording_; }
  CapturePresses& presses() { return *presses_; }
  SendToAgentService& sendToAgent() { return *sendToAgent_; }
  BeautifyService& beautify() { return *beautify_; }
  ActionRunner& actions() { return *actions_; }
  WindowCoordinator& windows() { return *windows_; }
  CommandPalette& palette() { return *palette_; }
  WhatsNewWindow& whatsNew() { return *whatsNew_; }
  SmartPasteController& smartPaste() { return *smartPaste_; }
  ShortcutSheetController& shortcutSheet() { return *shortcutSheet_; }
  Pins& pins() { return *pins_; }
  CaptureBarWindow& captureBar() { return *captureBar_; }
  AgentController& agents() { return *agents_; }
  SyncService& sync() { return *sync_; }
  PermissionController& permission() { return *permission_; }
  AppUpdater& updates() { return *updates_; }
  // Built at start; its engines and index load on their first use.
  AIController& ai() { return *ai_; }
  // The History window, made on first use; each call prunes in the background.
  void showHistory();
  HistoryWindow* historyWindow() const { return historyWindow_.get(); }

  // A global shortcut or a tray item's flow; returns at once.
  void perform(HotkeyAction action);
  // Registers the shortcuts that are switched on.
  void registerHotkeys();
  // Quits; with the delegate up, once a recording under way is saved.
  void quit();
  // A termination signal: the first quits, a second ends at once.
  void quitOnSignal();
  // The application is going: from here on, the History window made or the
  // AI's engines loaded is a fault, told to the services' `madeWhileQuitting`.
  void quitBegins() { quitting_ = true; }

  // The two steps of a saved change of the settings that follow the history
  // and the AI alone (the AI's tests take them too): the history's retention
  // and the search index.
  static void followRetention(const CapturePreferences& previous, const CapturePreferences& now,
                              HistoryService& history);
  static void followSearch(const CapturePreferences& previous, const CapturePreferences& now, AIController& ai);
  // What a recording saved sets going: the agents' last recording, and its
  // captions where they are on.
  static void recordingSaved(const std::filesystem::path& file, const CapturePreferences& preferences,
                             AgentController& agents, AIController& ai);
  // What the application tells of something made while quitting: a line
  // on standard error.
  static void sayMadeWhileQuitting(const char* what);

  // What the windows beyond the services are made with.
  OpenImages::Uses openImages();
  StatusMenu::Uses statusMenu();
  EditorSession::Uses editorUses();
  SettingsUses settingsUses();
  QuickAccessController::Uses quickAccessUses();
  AppUpdater::Uses updaterUses();
  // The editor, the cards, the notch and the tray's drops, once they are up:
  // the features read them here; whoever makes one sets it.
  ShellWindows& shellWindows() { return shellWindows_; }
  // The editor windows and the application's delegate, made once by the
  // start (tests make them where they need them) and taken down first.
  EditorWindows& makeEditors();
  AppDelegate& makeDelegate();

 Q_SIGNALS:
  // A saved change of the settings touched the global or action shortcuts.
  void shortcutsChanged();

 private:
  void settingsChanged(const CapturePreferences& previous);
  // Whether a saved change that touches the shortcuts registers them anew.
  void followShortcutSettings(bool follow);
  void makeCapture();
  void makeRecording();
  void makeAgents();
  void makeActions();
  void makeWindows();
  // Notes what is made or loaded on first use; after the quit began, a fault.
  void madeOnFirstUse(const char* what);
  // What opens the import window on the settings it finds.
  std::function<void()> importer();

  Services services_;
  ShellWindows shellWindows_;
  AppState state_;
  HotkeyCenter hotkeys_;
  // What the features ask of Settings, History, the flows and the quit; the
  // root answers each once what answers is built.
  AppRequests requests_;
  // Our own copies and other programs' alike, for every feature that reads them.
  std::unique_ptr<ClipboardContents> clipboardContents_;
  // In the order built, so each is taken down before what it uses. The
  // History window, made on first use, sits after what it uses.
  std::unique_ptr<DesktopService> desktopService_;
  std::unique_ptr<Pins> pins_;
  std::unique_ptr<ElementReader> elementReader_;
  std::unique_ptr<AccessibilitySwitch> accessibilitySwitch_;
  std::unique_ptr<SendToAgentService> sendToAgent_;
  std::unique_ptr<HistoryService> historyService_;
  std::unique_ptr<BeautifyService> beautify_;
  std::unique_ptr<AIController> ai_;
  std::unique_ptr<SyncService> sync_;
  std::unique_ptr<AppUpdater> updates_;
  std::unique_ptr<SmartPasteController> smartPaste_;
  std::unique_ptr<DesktopShortcutService> desktopShortcuts_;
  std::unique_ptr<PermissionController> permission_;
  std::unique_ptr<CaptureService> capture_;
  std::unique_ptr<MeasureService> measure_;
  std::unique_ptr<RecordingService> recording_;
  std::unique_ptr<CapturePresses> presses_;
  std::unique_ptr<AgentController> agents_;
  std::unique_ptr<PairService> pairs_;
  std::unique_ptr<DeleteLastController> deleteLast_;
  std::unique_ptr<ShortcutSheetController> shortcutSheet_;
  std::unique_ptr<WhatsNewWindow> whatsNew_;
  std::unique_ptr<ActionRunner> actions_;
  std::unique_ptr<CommandPalette> palette_;
  std::unique_ptr<CaptureBarWindow> captureBar_;
  std::unique_ptr<WindowCoordinator> windows_;
  std::unique_ptr<HistoryWindow> historyWindow_;
  std::unique_ptr<EditorWindows> editors_;
  std::unique_ptr<AppDelegate> delegate_;
  // Shortcuts registered anew on each change, from the start to the quit.
  QMetaObject::Connection followingShortcuts_;
  bool quitting_ = false;
};

}  // namespace pictrove
