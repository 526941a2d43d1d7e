#pragma once
// The application's one root model: the settings, the capture history and the
// picking flag that the whole application watches, the shortcut centre, and
// the controllers, each made on first use. The capture and history operations
// live in their own files beside the features they serve.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>
#include <string>
#include <utility>
#include <variant>

#include <QImage>
#include <QObject>
#include <QSize>

#include "App/AI/AIBackends.h"
#include "App/Capture/CaptureItem.h"
#include "App/Capture/CaptureSurfaces.h"
#include "App/Capture/HotkeyCenter.h"
#include "App/Shell/AppPaths.h"
#include "App/Shell/AppState.h"
#include "App/Shell/StatusMenu.h"
#include "Core/Actions/ActionContext.h"
#include "Core/Actions/AppAction.h"
#include "Core/AI/RecognizedPage.h"
#include "Core/Agents/AgentCaptureLabel.h"
#include "Core/History/CaptureHistory.h"
#include "Core/Settings/AfterCaptureRouting.h"
#include "Core/Settings/CaptureMode.h"
#include "Core/Settings/CapturePreferences.h"
#include "Core/Base/Date.h"
#include "Core/Base/DefaultsStore.h"
#include "Core/History/HistoryProblem.h"
#include "Core/History/HistoryStore.h"
#include "Core/Base/TimeZone.h"
#include "Core/Capture/CaptureError.h"
#include "Platform/ScreenBackend.h"

namespace pictrove {

class AIController;
class ActionRunner;
class DesktopShortcutService;
class PairService;
class MeasureService;
class BeautifyService;
class AccessibilityElements;
class CameraFeed;
class InputSource;
class DesktopBackend;
class OwnWindows;
enum class DesktopAbility;
class AccessibilityProbe;
class AccessibilityStatus;
class AccessibilitySwitch;
class ElementReader;
class AudioSource;
class FrameSource;
class DesktopScreenshotKeys;
class ReproInput;
class VideoCompressor;
class AgentApprover;
class AppDelegate;
class EditorWindows;
class AppUpdater;
class AgentController;
class AgentLinkServer;
class Alerts;
class CapturePageReader;
class CommandPalette;
class DeleteLastController;
class Pins;
class Keyboard;
class SmartPasteController;
class ShortcutSheetController;
struct PaletteTarget;
class CaptureSurfaces;
class ClipboardWriter;
class EditorOpener;
class FileAttributes;
class HistoryService;
class HistoryWindow;
class OtherComputerCaptures;
class LoginItem;
class PermissionController;
class PointerInput;
class CaptureBarWindow;
class CaptureService;
class ScrollingCaptureSession;
class QuickAccessPresenter;
class ScreenBackend;
class SoundPlayer;
class RecordingService;
class SyncService;
class SyncServer;
class SecretStore;
struct WebDavAccount;
class SendToAgentService;
class CommandLauncher;
class Trash;
class FileOpener;
class WindowCoordinator;
class WhatsNewWindow;
struct DisplayInfo;
namespace OpenImages {
struct Uses;
}

class AppModel final : public QObject {
  Q_OBJECT

 public:
  // What the model works through; tests hand in fakes.
  struct Services {
    DefaultsStore& defaults;
    AppPaths paths;
    ScreenBackend& screen;
    HotkeyBackend& hotkeyBackend;
    ClipboardWriter& clipboard;
    SoundPlayer& sound;
    CaptureSurfaces& surfaces;
    Alerts& alerts;
    std::function<Date()> now;
    std::function<TimeZone()> timeZone;
    // The agent link, made when the agents are first used; null gives none.
    std::function<std::unique_ptr<AgentLinkServer>()> makeAgentServer = nullptr;
    // Who answers agents' approval questions and where capture labels are
    // kept; null gives the approval alert and extended attributes.
    AgentApprover* agentApprover = nullptr;
    FileAttributes* fileAttributes = nullptr;
    // Opening at login and what the desktop lets us do with other windows;
    // null gives the XDG autostart entry and the desktop's own answers.
    LoginItem* loginItem = nullptr;
    AccessibilityProbe* accessibility = nullptr;
    // Where recordings take their pictures and sound; null gives the
    // desktop's and libpulse's.
    std::function<std::unique_ptr<FrameSource>()> makeFrameSource = nullptr;
    std::function<std::unique_ptr<AudioSource>()> makeAudioSource = nullptr;
    // Shrinks finished recordings when the settings ask; null gives the
    // recording compressor on threads of its own.
    VideoCompressor* compressor = nullptr;
    // Where deleted files go; null gives the freedesktop Trash.
    Trash* trash = nullptr;
    // The keyboard's state and typing for the person; null gives the desktop's.
    Keyboard* keyboard = nullptr;
    // Sync's server for one run and the keeper of its password; null gives
    // the WebDAV client and the desktop's secret service.
    std::function<std::unique_ptr<SyncServer>(const WebDavAccount&)> makeSyncServer = nullptr;
    SecretStore* syncSecrets = nullptr;
    // Starts terminals and commands for Send to Agent; null gives posix_spawn.
    CommandLauncher* launcher = nullptr;
    // Other programs' elements, read on a thread of their own, and the
    // session's accessibility switch; null gives AT-SPI's and org.a11y.Status.
    std::function<std::unique_ptr<AccessibilityElements>()> makeAccessibilityElements = nullptr;
    AccessibilityStatus* accessibilityStatus = nullptr;
    // The presses the repro steps log while a recording runs; null gives
    // the desktop's.
    std::function<std::unique_ptr<ReproInput>()> makeReproInput = nullptr;
    // Clicks and keys shown in recordings, and the camera bubble's picture;
    // null gives the desktop's and Qt Multimedia's.
    std::function<std::unique_ptr<InputSource>()> makeInputSource = nullptr;
    std::function<std::unique_ptr<CameraFeed>(const std::string& deviceID)> makeCameraFeed = nullptr;
    // The desktop session's facilities, for what isn't set above: frames,
    // clicks and keys, the keyboard, posted input, our windows' handling and
    // what the session doesn't allow. Null gives none of them (tests).
    DesktopBackend* desktop = nullptr;
    // Opens files and shows them in the file manager; null gives the desktop's.
    FileOpener* opener = nullptr;
  };

  explicit AppModel(Services services);
  ~AppModel() override;

  // Observed state: the settings and the picking flag live in `state`; a
  // saved change of the settings then runs the model's settings observer.
  AppState& state() { return state_; }
  const CapturePreferences& preferences() const { return state_.preferences(); }
  void setPreferences(CapturePreferences preferences) { state_.setPreferences(std::move(preferences)); }
  // The capture history; the list itself is also answered here.
  HistoryService& historyService() { return *historyService_; }
  // Send to Agent: the context noted for each capture, packs and their
  // destinations.
  SendToAgentService& sendToAgent() { return *sendToAgent_; }
  const CaptureHistory& history() const;
  void setHistory(CaptureHistory history);
  bool isPicking() const { return state_.isPicking(); }
  void setPicking(bool picking) { state_.setPicking(picking); }
  // Runs `done` once every screenshot taken so far has its file (or has
  // failed) and has been handed on: at once when none is being written.
  // Nothing runs when `context` goes first.
  void whenScreenshotsWritten(QObject* context, std::function<void()> done);

  HotkeyCenter& hotkeys() { return hotkeys_; }
  HotkeyBackend& hotkeyBackend() { return services_.hotkeyBackend; }
  LoginItem& loginItem();
  AccessibilityProbe& accessibility();
  Trash& trash();
  FileOpener& opener();
  // Whether the model still lives, for answers that come back later.
  std::weak_ptr<int> lifetime() const { return alive_; }
  DefaultsStore& defaults() { return services_.defaults; }
  const AppPaths& paths() const { return services_.paths; }
  ScreenBackend& screen() { return services_.screen; }
  Alerts& alerts() { return services_.alerts; }
  Date now() const { return services_.now(); }
  TimeZone timeZone() const { return services_.timeZone(); }
  SoundPlayer& sound() { return services_.sound; }
  CaptureSurfaces& surfaces() { return services_.surfaces; }
  ClipboardWriter& clipboard() { return services_.clipboard; }

  // Quits the application; the delegate waits for a recording to be saved
  // first. Without a delegate the application quits at once.
  std::function<void()> onQuit;
  void quit();

  // Called when a settings change affects the global or action shortcuts.
  std::function<void()> onHotkeysChanged;

  // Controllers, made on first use.
  PermissionController& permission();
  WindowCoordinator& windows();
  AIController& ai();
  AgentController& agents();
  // Screen recording, its extras and repro steps.
  RecordingService& recording() { return *recording_; }
  // The desktop's own screenshot key bindings, for the Shortcuts tab; the
  // desktop's unless a test makes one.
  std::function<std::unique_ptr<DesktopScreenshotKeys>()> makeDesktopScreenshotKeys;
  // The updater of the bundle this program runs from.
  AppUpdater& updates();
  SyncService& sync();
  // The notes of this version, from the bundle the application runs from.
  WhatsNewWindow& whatsNew();

  // Filled in by the Quick Access cards and the editor; until then a capture
  // held for a card stays held and nothing opens.
  QuickAccessPresenter* quickAccess = nullptr;
  EditorOpener* editor = nullptr;
  // Whether image files dropped on the tray icon open: only where the icon
  // is a window of ours. Set by the delegate once the icon shows.
  bool trayTakesDrops = false;
  // What opening images from other programs works with.
  OpenImages::Uses openImages();
  // Reads captures' text for the search index; the imaging library's on a
  // thread pool when not set.
  std::function<std::unique_ptr<CapturePageReader>()> makePageReader;
  // The AI engines' key store and back-ends; the live ones when not set.
  std::function<AIBackends()> makeAIBackends;

  // What the tray menu shows and runs, and the tray around it.
  StatusMenu::Uses statusMenu();
  std::unique_ptr<AppDelegate> makeDelegate();
  // The editor's windows, with what they reach beyond the editor.
  std::unique_ptr<EditorWindows> makeEditors();

  // Shortcuts (registration of what is switched on).
  void registerHotkeys();

  // The command palette and what the live state meets of the actions'
  // requirements.
  CommandPalette& palette();
  ActionContext actionContext(const PaletteTarget& target);
  // Turns a catalogue action into the operation of the feature that owns it.
  ActionRunner& actions() { return *actions_; }

  // Dispatch of a global shortcut or a menu item; returns at once.
  void perform(HotkeyAction action);

  // The screenshot flows; the model's own ones below pass through to it.
  CaptureService& capture() { return *capture_; }
  void present(const CaptureError& error);
  void present(const std::string& sentence);
  bool beginCapture();
  void captureArea(std::optional<int> timer = std::nullopt);
  void captureWindow();
  void captureFullScreen();
  void captureSameArea();
  // Picks an area and sends it to the default agent destination; saves nothing.
  void captureAndSendToAgent();
  void captureScrolling();
  void captureText();
  void explainError();
  // The capture bar, made on first use.
  CaptureBarWindow& captureBar();
  void captureElement();
  void toggleCleanCapture(const ActionID& id);
  ElementReader& elementReader();
  // Held by each feature that needs other programs' elements.
  AccessibilitySwitch& accessibilitySwitch();
  // A still of a display as the clean-capture settings have it.
  GrabResult grabDisplay(const DisplayInfo& display, bool showCursor, bool fullScreen);
  void deliverScreenshot(const QImage& image, double scale, CaptureMode mode,
                         const std::optional<std::string>& appName);
  // `png`: the picture as PNG when it is already at hand.
  void copy(const CaptureItem& item, QByteArray png = {});
  void edit(const CaptureItem& item);
  std::optional<CaptureItem> save(const CaptureItem& item);
  void discardIfHeld(const CaptureItem& item);
  void openCaptureFolder();

  // How a new file is shown in its folder; null gives the desktop's file manager.
  std::function<void(const std::filesystem::path&)> revealFile;

  // The History window, made on first use; every call prunes, the files
  // looked at while the window shows.
  void showHistory();
  HistoryWindow* historyWindow() const { return historyWindow_.get(); }
  // The captures other computers share, for the History window; set by sync.
  OtherComputerCaptures* otherComputers = nullptr;
  Keyboard& keyboard();
  // What the window system lets us do with our own windows.
  OwnWindows& ownWindows();
  // The desktop session's backend; null in tests that set none.
  DesktopBackend* desktop() const { return services_.desktop; }
  // The capture shortcuts in the desktop's own key bindings, and which
  // shortcuts work.
  DesktopShortcutService& desktopShortcuts() { return *desktopShortcuts_; }
  // The sentence saying why this desktop doesn't allow what a feature
  // needs; none where it does.
  std::optional<std::string> withheld(DesktopAbility ability) const;
  // Smart paste (App/SmartPaste/), made on first use.
  SmartPasteController& smartPaste();
  // The shortcut cheat sheet (App/Shortcuts/), made on first use.
  ShortcutSheetController& shortcutSheet();
  // Pinned captures (App/Pin/): the open pins, and a capture's file pinned;
  // a recording or a file that won't load pins nothing.
  Pins& pins();
  void pin(const CaptureItem& item);
  // Delete Last Capture (App/DeleteLast/): the controller, made on first use.
  DeleteLastController& deleteLast();
  // The before or after label of the capture's file, else of its history copy.
  std::optional<AgentCaptureLabel> captureLabel(const HistoryEntry& entry);

  // Beautify: new screenshots on the default canvas, beautified images out.
  BeautifyService& beautify() { return *beautify_; }

  // The pixel ruler and the colour picker.
  MeasureService& measure() { return *measure_; }

  // Before and after pairs from the history.
  PairService& pairs() { return *pairs_; }

 private:
  void settingsChanged(const CapturePreferences& previous);
  // Builds the screenshot flows with what they use.
  void makeCapture();
  // Builds the recording service with what it uses and what it shares with
  // the capture flows.
  void makeRecording();
  // Builds the action runner with the features it runs.
  void makeActions();
  Services services_;
  AppState state_;
  HotkeyCenter hotkeys_;
  std::unique_ptr<HistoryService> historyService_;
  std::unique_ptr<BeautifyService> beautify_;
  std::unique_ptr<MeasureService> measure_;
  std::unique_ptr<PairService> pairs_;
  std::unique_ptr<DesktopShortcutService> desktopShortcuts_;
  std::unique_ptr<PermissionController> permission_;
  std::unique_ptr<WindowCoordinator> windows_;
  std::unique_ptr<AIController> ai_;
  std::unique_ptr<AgentApprover> ownApprover_;
  std::unique_ptr<FileAttributes> ownAttributes_;
  std::unique_ptr<AgentController> agents_;
  std::unique_ptr<LoginItem> ownLoginItem_;
  std::unique_ptr<AccessibilityProbe> ownAccessibility_;
  std::unique_ptr<Trash> ownTrash_;
  std::unique_ptr<FileOpener> ownOpener_;
  // Outlives the recorder that hands it recordings.
  std::unique_ptr<VideoCompressor> ownCompressor_;
  std::unique_ptr<AccessibilitySwitch> accessibilitySwitch_;
  std::unique_ptr<ElementReader> elementReader_;
  std::unique_ptr<RecordingService> recording_;
  std::unique_ptr<AppUpdater> updates_;
  std::unique_ptr<HistoryWindow> historyWindow_;
  std::unique_ptr<SyncService> sync_;
  std::unique_ptr<CommandLauncher> ownLauncher_;
  std::unique_ptr<SendToAgentService> sendToAgent_;
  std::unique_ptr<CommandPalette> palette_;
  std::unique_ptr<WhatsNewWindow> whatsNew_;
  std::unique_ptr<CaptureService> capture_;
  std::unique_ptr<CaptureBarWindow> captureBar_;
  std::unique_ptr<DeleteLastController> deleteLast_;
  std::unique_ptr<Pins> pins_;
  std::unique_ptr<Keyboard> ownKeyboard_;
  std::unique_ptr<OwnWindows> ownWindows_;
  std::unique_ptr<SmartPasteController> smartPaste_;
  std::unique_ptr<ShortcutSheetController> shortcutSheet_;
  std::unique_ptr<ActionRunner> actions_;
  // Work that comes back to the main thread checks the model is still there.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace pictrove
