#include "App/Shell/AppModel.h"

#include "Core/Actions/ActionRequirement.h"

#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include "App/AI/AIController.h"
#include "App/AI/AIFollowsHistory.h"
#include "App/AI/CapturePageReader.h"
#include "App/Capture/CaptureBarWindow.h"
#include "App/Capture/CapturePresses.h"
#include "App/Capture/CaptureService.h"
#include "App/Capture/ScrollingCaptureSession.h"
#include "App/Capture/ElementReader.h"
#include "App/Compression/BackgroundCompressor.h"
#include "App/Agents/AgentApprovalAlert.h"
#include "App/Agents/AgentController.h"
#include "App/AI/EditorAIControls.h"
#include "App/Beautify/BeautifyEntries.h"
#include "App/Beautify/BeautifyService.h"
#include "App/Editor/EditorWindows.h"
#include "App/Shell/ClipboardContents.h"
#include "App/SendToAgent/EditorAgentControls.h"
#include "App/DeleteLast/DeleteLastController.h"
#include "App/History/HistoryService.h"
#include "App/History/HistoryWindow.h"
#include "App/Import/CleanShotImportWindow.h"
#include "App/Measure/MeasureService.h"
#include "App/OpenImages/OpenImages.h"
#include "App/OpenImages/OpenImagesUses.h"
#include "App/Pairs/PairService.h"
#include "App/Palette/ActionRunner.h"
#include "App/Palette/CommandPalette.h"
#include "App/Permission/PermissionController.h"
#include "App/Recording/RecordingController.h"
#include "App/Recording/RecordingService.h"
#include "App/Recording/RecordingStage.h"
#include "App/Pin/Pins.h"
#include "App/QuickAccess/QuickAccessController.h"
#include "App/SendToAgent/SendToAgentService.h"
#include "App/Settings/WindowCoordinator.h"
#include "App/Shell/AppDelegate.h"
#include "App/Shell/AppUpdater.h"
#include "App/Shell/DesktopService.h"
#include "App/Shell/FileManager.h"
#include "App/Shortcuts/DesktopShortcutService.h"
#include "App/Shortcuts/DesktopShortcuts.h"
#include "App/Shortcuts/ShortcutSheetController.h"
#include "App/SmartPaste/SmartPasteController.h"
#include "App/Sync/SyncService.h"
#include "App/Shell/WhatsNewWindow.h"
#include "Core/Actions/ActionCatalog.h"
#include "Core/Capture/CaptureGeometry.h"
#include "Core/Capture/RememberedArea.h"
#include "Core/History/HistoryRetention.h"
#include "Imaging/ImageCompositing.h"
#include "Platform/CameraList.h"
#include "Platform/CommandLauncher.h"
#include "Platform/DesktopBackend.h"
#include "Platform/DesktopScreenshotKeys.h"
#include "Platform/FrameSource.h"
#include "Platform/Keyboard.h"
#include "Platform/OwnWindows.h"
#include "Platform/AccessibilityStatus.h"
#include "Platform/Linux/Accessibility/AccessibilitySwitch.h"
#include "Platform/Linux/Accessibility/DesktopAccessibilityProbe.h"
#include "Platform/Linux/Accessibility/DBusAccessibilityStatus.h"
#include "Platform/Linux/Accessibility/ProcessAccessibilityElements.h"
#include "Platform/Linux/Commands/PosixCommandLauncher.h"
#include "Platform/Linux/Files/DesktopFileOpener.h"
#include "Platform/Linux/Files/FreedesktopTrash.h"
#include "Platform/PointerInput.h"
#include "Platform/SoundPlayer.h"
#include "Platform/Linux/Files/ExtendedFileAttributes.h"
#include "Platform/Linux/Login/XdgLoginItem.h"
#include "Platform/Linux/Windows/QtOwnWindows.h"

namespace pictrove {

namespace {

bool affectsShortcuts(const CapturePreferences& a, const CapturePreferences& b) {
  return a.hotkeys != b.hotkeys || a.actions != b.actions || a.actionsSwitchedOff() != b.actionsSwitchedOff() ||
         a.elementCapture.enabled != b.elementCapture.enabled || a.captureModes != b.captureModes ||
         a.measureShortcutsOff() != b.measureShortcutsOff() || a.ai.explainErrors != b.ai.explainErrors ||
         a.measureAndOpenActionsOff() != b.measureAndOpenActionsOff();
}

}  // namespace

struct AppModel::Own {
  std::unique_ptr<CommandLauncher> launcher;
  std::unique_ptr<LoginItem> loginItem;
  std::unique_ptr<AccessibilityProbe> accessibility;
  std::unique_ptr<Trash> trash;
  std::unique_ptr<FileOpener> opener;
  std::unique_ptr<Keyboard> keyboard;
  std::unique_ptr<OwnWindows> windows;
  std::unique_ptr<AgentApprover> approver;
  std::unique_ptr<FileAttributes> attributes;
  std::unique_ptr<VideoCompressor> compressor;
  std::unique_ptr<ClipboardReader> clipboardReader;
};

AppModel::AppModel(Services services)
    : services_(std::move(services)),
      state_(services_.defaults),
      hotkeys_(services_.hotkeyBackend),
      own_(std::make_unique<Own>()) {
  connect(&state_, &AppState::settingsReplaced, this, &AppModel::settingsChanged);
  ClipboardReader* reader = services_.clipboardReader;
  if (reader == nullptr && services_.desktop != nullptr) reader = &services_.desktop->clipboardReader();
  if (reader == nullptr) reader = (own_->clipboardReader = std::make_unique<NoClipboardReader>()).get();
  clipboardContents_ = std::make_unique<ClipboardContents>(&services_.clipboard, *reader);
  desktopService_ = std::make_unique<DesktopService>(opener(), services_.alerts);
  pins_ = std::make_unique<Pins>(ownWindows());
  AppRequests& requests = requests_;
  ElementReader::Make makeElements = services_.makeAccessibilityElements;
  if (!makeElements)
    makeElements = [] {
      return std::unique_ptr<AccessibilityElements>(
          new ProcessAccessibilityElements(ProcessAccessibilityElements::besideApplication()));
    };
  elementReader_ = std::make_unique<ElementReader>(std::move(makeElements));
  {
    // One given by the tests outlives the lane's work: they wait for the lanes.
    std::shared_ptr<AccessibilityStatus> status(services_.accessibilityStatus, [](AccessibilityStatus*) {});
    if (!status) status = std::make_shared<DBusAccessibilityStatus>();
    accessibilitySwitch_ = std::make_unique<AccessibilitySwitch>(std::move(status));
  }
  CommandLauncher* launcher = services_.launcher;
  if (launcher == nullptr) launcher = (own_->launcher = std::make_unique<PosixCommandLauncher>()).get();
  SendToAgentService::Hooks agentHooks;
  agentHooks.now = services_.now;
  agentHooks.timeZone = services_.timeZone;
  agentHooks.beep = [&desktop = *desktopService_] { desktop.beep(); };
  sendToAgent_ = std::make_unique<SendToAgentService>(state_, services_.paths, services_.screen, services_.clipboard,
                                                      *launcher, *elementReader_, desktopService_->toast(),
                                                      std::move(agentHooks));
  historyService_ = std::make_unique<HistoryService>(state_, services_.paths, services_.alerts, trash(), opener(),
                                                     shellWindows_);
  connect(historyService_.get(), &HistoryService::pinAsked, this, [&pins = *pins_](const CaptureItem& item) {
    pins.pin(item);
  });
  beautify_ = std::make_unique<BeautifyService>(state_, services_.paths, services_.screen, services_.clipboard,
                                                *historyService_, services_.now);
  {
    DesktopService& desktop = *desktopService_;
    AIController::Hooks hooks;
    hooks.beep = [&desktop] { desktop.beep(); };
    hooks.reveal = [&desktop](const std::filesystem::path& file) { desktop.reveal(file); };
    hooks.present = [&desktop](const std::string& sentence) { desktop.present(sentence); };
    hooks.showSettings = [&requests] { requests.showSettings(SettingsTab::ai); };
    hooks.timeZone = services_.timeZone;
    hooks.loading = [this] { madeOnFirstUse("AI"); };
    ai_ = std::make_unique<AIController>(
        state_, services_.paths, services_.defaults, *historyService_, services_.clipboard, *sendToAgent_,
        desktop.toast(), std::move(hooks), [this] { return pageReader(); },
        [this] { return services_.makeAIBackends ? services_.makeAIBackends() : AIBackends::live(defaults()); });
  }
  followHistory(*historyService_, *ai_, *sendToAgent_, *this);
  connect(historyService_.get(), &HistoryService::sendAsked, this,
          [&agents = *sendToAgent_, &ai = *ai_](const std::filesystem::path& file, const std::string& original,
                                                const std::optional<Uuid>& destination) {
            agents.send(file, 0, original, ai.canRun(AIFeature::autoRedact), destination);
          });
  // Where search is on, the index is read from the start, so that the first
  // search finds it, and the screenshots it lacks (a quit or a crash cut
  // their reading short) are read again.
  historyService_->whenLoaded([&state = state_, &ai = *ai_] {
    if (state.preferences().ai.search) ai.indexRecentCaptures();
  });
  {
    SyncService::Hooks hooks;
    hooks.now = services_.now;
    hooks.showSettings = [&requests] { requests.showSettings(SettingsTab::general); };
    SyncService::Services seams;
    seams.makeServer = services_.makeSyncServer;
    seams.secrets = services_.syncSecrets;
    sync_ = std::make_unique<SyncService>(services_.defaults, services_.paths, state_, *historyService_,
                                          services_.alerts, services_.clipboard, opener(), std::move(hooks),
                                          std::move(seams));
  }
  // The program sits at its bundle's root.
  updates_ = std::make_unique<AppUpdater>(updaterUses(), QCoreApplication::applicationDirPath().toStdString());
  {
    SmartPasteController::Hooks hooks;
    hooks.makePageReader = [this] { return pageReader(); };
    hooks.beep = [&desktop = *desktopService_] { desktop.beep(); };
    smartPaste_ = std::make_unique<SmartPasteController>(state_, *historyService_, services_.clipboard, keyboard(),
                                                         desktopService_->toast(), std::move(hooks));
  }
  desktopShortcuts_ = std::make_unique<DesktopShortcutService>(
      state_, hotkeys_, services_.desktop,
      [&desktop = *desktopService_](const std::string& sentence) { desktop.present(sentence); });
  {
    PermissionController::Uses uses{state_,           services_.paths,   services_.defaults, services_.screen,
                                    *desktopShortcuts_, *desktopService_, services_.desktop};
    PermissionController::Hooks hooks;
    hooks.showImport = importer();
    permission_ = std::make_unique<PermissionController>(std::move(uses), std::move(hooks));
  }
  makeCapture();
  connect(historyService_.get(), &HistoryService::copyAsked, this,
          [&capture = *capture_](const CaptureItem& item) { capture.copy(item); });
  MeasureService::Hooks measureHooks;
  measureHooks.beginCapture = [&capture = *capture_] { return capture.beginCapture(); };
  measureHooks.endCapture = [&capture = *capture_] { capture.endCapture(); };
  measureHooks.present = [&capture = *capture_](const CaptureError& error) { capture.present(error); };
  measureHooks.showSettings = [&requests] { requests.showSettings(SettingsTab::capture); };
  measureHooks.placesWindows = [&windows = ownWindows()] { return windows.placesWindows(); };
  measure_ = std::make_unique<MeasureService>(state_, services_.screen, services_.surfaces, services_.clipboard,
                                              desktopService_->toast(), std::move(measureHooks));
  makeRecording();
  presses_ = std::make_unique<CapturePresses>(CapturePresses::Uses{
      state_,
      [&capture = *capture_, &recording = *recording_] {
        return capture.waitsForThePerson() || recording.stage().countdown() != nullptr;
      },
      [&toast = desktopService_->toast()](const QString& text) {
        toast.show(text, QStringLiteral("exclamationmark.circle"), 5);
      }});
  makeAgents();
  {
    PairService::Hooks hooks;
    hooks.now = services_.now;
    hooks.label = [&agents = *agents_](const HistoryEntry& entry) { return agents.captureLabel(entry); };
    hooks.reveal = [&desktop = *desktopService_](const std::filesystem::path& file) { desktop.reveal(file); };
    pairs_ = std::make_unique<PairService>(state_, services_.paths, *historyService_, services_.clipboard,
                                           desktopService_->toast(), std::move(hooks));
  }
  {
    DeleteLastController::Hooks hooks;
    hooks.now = services_.now;
    hooks.beep = [&desktop = *desktopService_] { desktop.beep(); };
    deleteLast_ = std::make_unique<DeleteLastController>(state_, services_.paths, *historyService_, *capture_,
                                                         trash(), desktopService_->toast(), shellWindows_,
                                                         std::move(hooks));
  }
  shortcutSheet_ = std::make_unique<ShortcutSheetController>(state_, hotkeys_, *desktopShortcuts_, keyboard());
  whatsNew_ =
      std::make_unique<WhatsNewWindow>(state_, services_.defaults, QCoreApplication::applicationDirPath().toStdString());
  makeActions();
  {
    CommandPalette::Uses uses{state_,
                              *historyService_,
                              services_.defaults,
                              hotkeys_,
                              *desktopShortcuts_,
                              services_.surfaces,
                              *actions_,
                              ownWindows(),
                              shellWindows_};
    CommandPalette::Hooks hooks;
    hooks.showSetting = [&requests](SettingsTab tab, const std::string& name) {
      requests.showSetting(tab, QString::fromStdString(name));
    };
    DesktopService& desktop = *desktopService_;
    auto paletteDesktop = CommandPalette::Desktop::system(
        services_.hotkeyBackend, [&desktop](const std::filesystem::path& file) { desktop.reveal(file); },
        [&desktop](const std::filesystem::path& file) { desktop.open(file); });
    paletteDesktop.beep = [&desktop] { desktop.beep(); };
    palette_ = std::make_unique<CommandPalette>(std::move(uses), std::move(hooks), std::move(paletteDesktop));
    actions_->setPalette(*palette_);
    connect(palette_.get(), &CommandPalette::openChanged, shortcutSheet_.get(),
            &ShortcutSheetController::paletteOpenChanged);
  }
  {
    CaptureBarWindow::Hooks hooks;
    hooks.beep = [&desktop = *desktopService_] { desktop.beep(); };
    hooks.runAction = [&actions = *actions_](const ActionID& id, const PaletteTarget& target) {
      actions.runIfEnabled(id, target);
    };
    captureBar_ = std::make_unique<CaptureBarWindow>(state_, *historyService_, services_.hotkeyBackend, ownWindows(),
                                                     std::move(hooks));
  }
  makeWindows();
  connect(&requests_, &AppRequests::settingsAsked, windows_.get(), &WindowCoordinator::showSettings);
  connect(&requests_, &AppRequests::settingAsked, windows_.get(), &WindowCoordinator::showSetting);
  connect(&requests_, &AppRequests::historyAsked, this, &AppModel::showHistory);
  connect(&requests_, &AppRequests::performAsked, this, &AppModel::perform);
  connect(&requests_, &AppRequests::hotkeysAsked, this, &AppModel::registerHotkeys);
  connect(&requests_, &AppRequests::followShortcutSettingsAsked, this, &AppModel::followShortcutSettings);
  connect(&requests_, &AppRequests::quitAsked, this, &AppModel::quit);
  if (preferences().elementCapture.enabled) accessibilitySwitch_->hold(CaptureService::elementCaptureUser, true);
  if (preferences().agent.includeBrowserAddress)
    accessibilitySwitch_->hold(SendToAgentService::browserAddressUser, true);
  services_.surfaces.keepWindowContents(preferences().cleanCapture.leavesSomethingOut());
  services_.screen.drawPointerInStills(preferences().showCursorInScreenshots);
}

AppModel::~AppModel() {
  quitting_ = true;
  // What the editors held is theirs to finish; nothing opens into them now.
  shellWindows_.editor = nullptr;
}

void AppModel::madeOnFirstUse(const char* what) {
  if (!quitting_) return;
  if (services_.madeWhileQuitting) services_.madeWhileQuitting(what);
  else std::fprintf(stderr, "Pictrove made its %s while quitting.\n", what);
}

std::unique_ptr<CapturePageReader> AppModel::pageReader() {
  return services_.makePageReader ? services_.makePageReader() : makeThreadedPageReader();
}

void AppModel::quit() {
  if (delegate_) delegate_->requestQuit();
  else QCoreApplication::quit();
}

void AppModel::quitOnSignal() {
  if (delegate_) delegate_->quitOnSignal();
  else QCoreApplication::exit(0);
}

void AppModel::makeCapture() {
  CaptureService::Uses uses{state_,
                            services_.paths,
                            services_.defaults,
                            services_.screen,
                            services_.surfaces,
                            services_.clipboard,
                            services_.sound,
                            services_.alerts,
                            desktopService_->toast(),
                            *historyService_,
                            *sendToAgent_,
                            *beautify_,
                            *elementReader_,
                            ownWindows(),
                            *ai_,
                            shellWindows_,
                            services_.desktop};
  CaptureService::Hooks hooks;
  hooks.now = services_.now;
  hooks.timeZone = services_.timeZone;
  PermissionController& permission = *permission_;
  hooks.mayReadScreen = [&permission](std::function<void()> again) {
    return permission.admitsCapture(std::move(again));
  };
  hooks.showPermissionGuide = [&permission] { permission.showGuide(false); };
  hooks.pasteMarkdown = [&paste = *smartPaste_](const CaptureItem& item) { return paste.extend(item); };
  hooks.showSettings = [&requests = requests_](SettingsTab tab) { requests.showSettings(tab); };
  hooks.beep = [&desktop = *desktopService_] { desktop.beep(); };
  hooks.reveal = [&desktop = *desktopService_](const std::filesystem::path& file) { desktop.reveal(file); };
  capture_ = std::make_unique<CaptureService>(std::move(uses), std::move(hooks));
}

void AppModel::makeRecording() {
  RecordingService::Services made;
  made.makeFrameSource = services_.makeFrameSource;
  if (!made.makeFrameSource) made.makeFrameSource = sessionFrames(services_.desktop, services_.defaults);
  made.makeAudioSource = services_.makeAudioSource;
  if (services_.compressor == nullptr) {
    own_->compressor = std::make_unique<BackgroundCompressor>();
    services_.compressor = own_->compressor.get();
  }
  made.compressor = services_.compressor;
  made.makeReproInput = services_.makeReproInput;
  made.makeInputSource = services_.makeInputSource;
  made.makeCameraFeed = services_.makeCameraFeed;
  if (services_.cameras != nullptr) made.cameras = std::shared_ptr<CameraList>(services_.cameras, [](CameraList*) {});
  CaptureService& capture = *capture_;
  DesktopService& desktop = *desktopService_;
  RecordingService::Handoff handoff;
  handoff.beginCapture = [&capture] { return capture.beginCapture(); };
  handoff.endCapture = [&capture] { capture.endCapture(); };
  handoff.freezeDisplays = [&capture](const std::vector<DisplayInfo>& displays, std::function<void(Stills)> then,
                                      std::function<void(const CaptureError&)> failed) {
    capture.freezeDisplays(displays, std::move(then), std::move(failed));
  };
  handoff.noteFrontmost = [&agents = *sendToAgent_] { agents.noteFrontmost(); };
  handoff.present = [&desktop](const std::string& sentence) { desktop.present(sentence); };
  handoff.showPermissionGuide = [&permission = *permission_] { permission.showGuide(false); };
  handoff.copy = [&capture](const CaptureItem& item) { capture.copy(item); };
  handoff.reveal = [&desktop](const std::filesystem::path& file) { desktop.reveal(file); };
  handoff.showRecordingSettings = [&requests = requests_] { requests.showSettings(SettingsTab::recording); };
  RecordingService::Desktop uses{services_.screen,     services_.surfaces, services_.clipboard, opener(),
                                 hotkeys_,             *elementReader_,    *accessibilitySwitch_, accessibility(),
                                 desktop.toast(),      shellWindows_,      services_.desktop};
  recording_ = std::make_unique<RecordingService>(state_, services_.paths, services_.alerts, *historyService_, uses,
                                                  services_.now, services_.timeZone, std::move(handoff),
                                                  std::move(made));
}

std::function<std::unique_ptr<FrameSource>()> AppModel::sessionFrames(DesktopBackend* desktop,
                                                                     DefaultsStore& settings) {
  return [desktop, &settings]() -> std::unique_ptr<FrameSource> {
    if (desktop != nullptr) return desktop->makeFrameSource(settings);
    return std::make_unique<UnavailableFrameSource>("There is no desktop session to record.");
  };
}

void AppModel::makeAgents() {
  AgentApprover* approver = services_.agentApprover;
  if (approver == nullptr) approver = (own_->approver = std::make_unique<AgentApprovalAlert>()).get();
  FileAttributes* attributes = services_.fileAttributes;
  if (attributes == nullptr) attributes = (own_->attributes = std::make_unique<ExtendedFileAttributes>()).get();
  AgentController::Uses uses{state_,
                             services_.paths,
                             services_.defaults,
                             *historyService_,
                             services_.screen,
                             services_.surfaces,
                             services_.sound,
                             recording_->recorder(),
                             *approver,
                             *attributes,
                             services_.alerts,
                             *ai_,
                             services_.desktop};
  AgentController::Hooks hooks;
  hooks.now = services_.now;
  hooks.timeZone = services_.timeZone;
  hooks.grabDisplay = [&capture = *capture_](const DisplayInfo& display) {
    return capture.grabDisplay(display, false, false);
  };
  hooks.desktopPicture = [&beautify = *beautify_] { return beautify.desktopPicture(); };
  hooks.countingDown = [&recording = *recording_] { return recording.stage().countdown() != nullptr; };
  hooks.reveal = [&desktop = *desktopService_](const std::filesystem::path& file) { desktop.reveal(file); };
  hooks.showSettings = [&requests = requests_] { requests.showSettings(SettingsTab::agents); };
  hooks.keepInPlace = [&windows = ownWindows()](QWindow& window, const QRect& frame, ScreenCorner corner) {
    return windows.keepInPlace(window, frame, corner);
  };
  hooks.noticeThroughDesktop = AgentIndicator::throughNotices(desktopService_->toast());
  auto server = services_.makeAgentServer ? services_.makeAgentServer() : nullptr;
  agents_ = std::make_unique<AgentController>(std::move(uses), std::move(hooks), std::move(server));
  connect(recording_.get(), &RecordingService::recordingSaved, agents_.get(),
          [&state = state_, &agents = *agents_, &ai = *ai_](const std::filesystem::path& file) {
            recordingSaved(file, state.preferences(), agents, ai);
          });
}

void AppModel::recordingSaved(const std::filesystem::path& file, const CapturePreferences& preferences,
                              AgentController& agents, AIController& ai) {
  agents.setFinishedRecording(file);
  // Captions are written beside it; with them off the AI stays unloaded.
  if (preferences.ai.captions) ai.recordingFinished(file);
}

void AppModel::makeActions() {
  ActionRunner::Uses uses{state_,        services_.paths, services_.defaults, *capture_,      *historyService_, *recording_,
                          *sendToAgent_, *beautify_,      *measure_,         *pairs_,          *deleteLast_,
                          *smartPaste_,  *shortcutSheet_, *whatsNew_,        *sync_,           *permission_,
                          *updates_,     *ai_,            *desktopService_,  shellWindows_,
                          services_.desktop, clipboardContents_.get()};
  ActionRunner::Hooks hooks;
  AppRequests& requests = requests_;
  hooks.showSettings = [&requests](SettingsTab tab) { requests.showSettings(tab); };
  hooks.showHistory = [&requests] { requests.showHistory(); };
  hooks.pin = [&pins = *pins_](const CaptureItem& item) { pins.pin(item); };
  hooks.quit = [&requests] { requests.quit(); };
  hooks.captureBar = [&requests] { requests.perform(HotkeyAction::captureBar); };
  hooks.showCleanShotImport = importer();
  hooks.editClipboardImage = [uses = openImages()] { OpenImages::editClipboardImage(uses); };
  hooks.now = services_.now;
  actions_ = std::make_unique<ActionRunner>(std::move(uses), std::move(hooks));
}

void AppModel::makeWindows() { windows_ = std::make_unique<WindowCoordinator>(settingsUses()); }

SettingsUses AppModel::settingsUses() {
  SettingsUses uses{state_,
                    services_.paths,
                    services_.defaults,
                    *historyService_,
                    services_.alerts,
                    desktopService_->toast(),
                    hotkeys_,
                    services_.hotkeyBackend,
                    *recording_,
                    *desktopShortcuts_,
                    accessibility(),
                    *whatsNew_,
                    *shortcutSheet_,
                    *agents_,
                    *sync_,
                    *updates_,
                    *permission_,
                    loginItem(),
                    services_.desktop,
                    *ai_,
                    shellWindows_};
  uses.now = services_.now;
  uses.timeZone = services_.timeZone;
  uses.showHistory = [&requests = requests_] { requests.showHistory(); };
  uses.registerHotkeys = [&requests = requests_] { requests.registerHotkeys(); };
  uses.desktopScreenshotKeys = [this] {
    return services_.makeDesktopScreenshotKeys ? services_.makeDesktopScreenshotKeys() : nullptr;
  };
  uses.clipboard = clipboardContents_.get();
  return uses;
}

// In this order: the shortcuts, the history's retention, the history turned
// on, the accessibility the features hold, clean capture, the search index.
void AppModel::settingsChanged(const CapturePreferences& previous) {
  const CapturePreferences& now = preferences();
  if (affectsShortcuts(previous, now)) Q_EMIT shortcutsChanged();
  if (desktopShortcuts_->keys(previous) != desktopShortcuts_->keys(now)) desktopShortcuts_->followDesktopShortcuts();
  followRetention(previous, now, *historyService_);
  if (!previous.keepHistory && now.keepHistory) historyService_->historyTurnedOn();
  if (previous.elementCapture.enabled != now.elementCapture.enabled)
    accessibilitySwitch_->hold(CaptureService::elementCaptureUser, now.elementCapture.enabled);
  if (previous.agent.includeBrowserAddress != now.agent.includeBrowserAddress)
    accessibilitySwitch_->hold(SendToAgentService::browserAddressUser, now.agent.includeBrowserAddress);
  if (previous.cleanCapture != now.cleanCapture)
    services_.surfaces.keepWindowContents(now.cleanCapture.leavesSomethingOut());
  if (previous.showCursorInScreenshots != now.showCursorInScreenshots)
    services_.screen.drawPointerInStills(now.showCursorInScreenshots);
  followSearch(previous, now, *ai_);
}

void AppModel::followRetention(const CapturePreferences& previous, const CapturePreferences& now,
                               HistoryService& history) {
  if (HistoryRetention(previous) != HistoryRetention(now)) history.applyHistoryRetention();
}

void AppModel::followSearch(const CapturePreferences& previous, const CapturePreferences& now, AIController& ai) {
  if (previous.ai.search == now.ai.search) return;
  if (now.ai.search) {
    ai.indexRecentCaptures();
  } else {
    ai.clearIndex();
  }
}

const CaptureHistory& AppModel::history() const { return historyService_->history(); }

void AppModel::setHistory(CaptureHistory history) { historyService_->setHistory(std::move(history)); }

LoginItem& AppModel::loginItem() {
  if (services_.loginItem) return *services_.loginItem;
  if (!own_->loginItem) {
    // The autostart folder beside our own configuration folder.
    std::filesystem::path autostart = services_.paths.settingsFile.parent_path().parent_path() / "autostart";
    own_->loginItem = std::make_unique<XdgLoginItem>(autostart, QCoreApplication::applicationFilePath().toStdString());
  }
  return *own_->loginItem;
}

AccessibilityProbe& AppModel::accessibility() {
  if (services_.accessibility) return *services_.accessibility;
  if (!own_->accessibility) own_->accessibility = std::make_unique<DesktopAccessibilityProbe>();
  return *own_->accessibility;
}

Keyboard& AppModel::keyboard() {
  if (services_.keyboard) return *services_.keyboard;
  if (!own_->keyboard)
    own_->keyboard = std::make_unique<KeyboardOnFirstUse>([desktop = services_.desktop]() -> std::unique_ptr<Keyboard> {
      return desktop != nullptr ? desktop->makeKeyboard() : nullptr;
    });
  return *own_->keyboard;
}

OwnWindows& AppModel::ownWindows() {
  if (services_.desktop != nullptr) return services_.desktop->ownWindows();
  if (!own_->windows) own_->windows = std::make_unique<QtOwnWindows>();
  return *own_->windows;
}

Trash& AppModel::trash() {
  if (services_.trash) return *services_.trash;
  if (!own_->trash) own_->trash = std::make_unique<FreedesktopTrash>();
  return *own_->trash;
}

FileOpener& AppModel::opener() {
  if (services_.opener) return *services_.opener;
  if (!own_->opener) own_->opener = std::make_unique<DesktopFileOpener>();
  return *own_->opener;
}

void AppModel::showHistory() {
  if (!historyWindow_) {
    madeOnFirstUse("History window");
    HistoryWindow::Hooks hooks;
    hooks.showSettings = [&requests = requests_](SettingsTab tab) { requests.showSettings(tab); };
    historyWindow_ = std::make_unique<HistoryWindow>(
        HistoryWindow::Uses{state_, services_.paths, *historyService_, *pairs_, *recording_, *ai_, shellWindows_,
                            services_.otherComputers ? services_.otherComputers() : sync_.get()},
        std::move(hooks));
  }
  historyWindow_->bringForward();
  // Captures whose files have gone drop out once they are found, without
  // holding up the window with a look at every file of a long history.
  historyService_->pruneHistoryInBackground();
}

void AppModel::followShortcutSettings(bool follow) {
  disconnect(followingShortcuts_);
  if (follow) followingShortcuts_ = connect(this, &AppModel::shortcutsChanged, this, &AppModel::registerHotkeys);
}

void AppModel::registerHotkeys() {
  DesktopShortcuts::Keys keys = desktopShortcuts_->keys(preferences());
  hotkeys_.registerHotkeys(keys.global, keys.commands);
}

OpenImages::Uses AppModel::openImages() {
  OpenImages::Uses uses{state_,     services_.paths, services_.alerts, desktopService_->toast(),
                        *beautify_, *this,           shellWindows_};
  uses.showSettings = [&requests = requests_](SettingsTab tab) { requests.showSettings(tab); };
  uses.reveal = [&desktop = *desktopService_](const std::vector<std::filesystem::path>& files) {
    desktop.revealAll(files);
  };
  uses.clipboard = clipboardContents_.get();
  return uses;
}

void AppModel::perform(HotkeyAction action) {
  // Flows start after the caller returns; one pressed while another capture
  // is under way waits its turn, or is said not to have started.
  CaptureService& capture = *capture_;
  auto task = [this, action, &capture](void (CaptureService::*flow)()) {
    presses_->press(action, [&capture, flow] { (capture.*flow)(); });
  };
  auto run = [this, action](const ActionID& id) {
    presses_->press(action, [&actions = *actions_, id] { actions.run(id, std::nullopt, PaletteTarget{}); });
  };
  switch (action) {
    case HotkeyAction::captureArea:
      presses_->press(action, [&capture] { capture.captureArea(); });
      return;
    case HotkeyAction::captureWindow: task(&CaptureService::captureWindow); return;
    case HotkeyAction::captureFullScreen: task(&CaptureService::captureFullScreen); return;
    case HotkeyAction::captureSameArea: task(&CaptureService::captureSameArea); return;
    case HotkeyAction::captureElement: task(&CaptureService::captureElement); return;
    case HotkeyAction::recordScreen: {
      RecordingService& recording = *recording_;
      auto underWay = [&recording] {
        return recording.recorder().isRecording() || recording.stage().countdown() != nullptr;
      };
      // A stop, or a countdown cancelled, never waits; a start waits its
      // turn, and is no stop of a recording begun meanwhile.
      if (underWay()) QTimer::singleShot(0, this, [&recording] { recording.toggleRecording(); });
      else presses_->press(action, [&recording, underWay] {
        if (!underWay()) recording.toggleRecording();
      });
      return;
    }
    case HotkeyAction::captureBar:
      if (!preferences().captureModes.captureBar) {
        // The bar's key, while it is off, opens its switch, and says so.
        windows_->showSetting(SettingsTab::capture, QString::fromUtf8(settingName(ActionRequirement::captureBar)->data()));
        auto key = preferences().hotkeys.find(HotkeyAction::captureBar);
        desktopService_->toast().show(
            key == preferences().hotkeys.end()
                ? tr("Turn on Capture bar here to use the capture bar.")
                : tr("Turn on Capture bar here, then %1 shows the capture bar.")
                      .arg(QString::fromStdString(key->second.display())),
            QStringLiteral("rectangle.topthird.inset.filled"), 5);
      }
      else captureBar_->toggle();
      return;
    case HotkeyAction::captureScrolling: task(&CaptureService::captureScrolling); return;
    case HotkeyAction::captureText: task(&CaptureService::captureText); return;
    case HotkeyAction::explainError: task(&CaptureService::explainError); return;
    case HotkeyAction::showHistory: QTimer::singleShot(0, this, &AppModel::showHistory); return;
    case HotkeyAction::sendToAgent: run(ActionID::captureAndSend); return;
    // The measuring tools run as their catalogue actions do.
    case HotkeyAction::pixelRuler: run(ActionID::pixelRuler); return;
    case HotkeyAction::pickColor: run(ActionID::pickColor); return;
    default: return;
  }
}

StatusMenu::Uses AppModel::statusMenu() {
  StatusMenu::Uses uses{state_,
                        *historyService_,
                        services_.defaults,
                        services_.paths,
                        recording_->recorder(),
                        *desktopShortcuts_,
                        *sendToAgent_,
                        *ai_,
                        shellWindows_};
  AppRequests& requests = requests_;
  uses.perform = [&requests](HotkeyAction action) { requests.perform(action); };
  uses.run = [&actions = *actions_](const ActionID& id, const PaletteTarget& target) {
    actions.run(id, std::nullopt, target);
  };
  uses.clipboardHasImage = [&actions = *actions_] { return actions.clipboardHasImage(); };
  uses.showSettings = [&requests](SettingsTab tab) { requests.showSettings(tab); };
  uses.screenAccess = [&permission = *permission_] { return permission.access() == ScreenRecordingAccess::granted; };
  uses.syncOn = [&sync = *sync_] { return sync.preferences().enabled; };
  uses.notHere = [&actions = *actions_] { return actions.notHere(); };
  uses.quit = [&requests] { requests.quit(); };
  return uses;
}

AppDelegate& AppModel::makeDelegate() {
  AppDelegate::Uses uses{state_,
                         services_.paths,
                         *historyService_,
                         *recording_,
                         *capture_,
                         *sendToAgent_,
                         *beautify_,
                         hotkeys_,
                         services_.hotkeyBackend,
                         *desktopShortcuts_,
                         services_.screen,
                         services_.alerts,
                         *desktopService_,
                         ownWindows(),
                         services_.desktop,
                         *palette_,
                         *pins_,
                         *shortcutSheet_,
                         *whatsNew_,
                         *actions_,
                         *permission_,
                         *sync_,
                         *agents_,
                         *updates_,
                         *ai_,
                         shellWindows_,
                         services_.now,
                         statusMenu(),
                         openImages(),
                         quickAccessUses()};
  AppDelegate::Hooks hooks;
  AppRequests& requests = requests_;
  hooks.showSettings = [&requests](SettingsTab tab) { requests.showSettings(tab); };
  hooks.showHistory = [&requests] { requests.showHistory(); };
  hooks.perform = [&requests](HotkeyAction action) { requests.perform(action); };
  hooks.registerHotkeys = [&requests] { requests.registerHotkeys(); };
  hooks.followShortcutSettings = [&requests](bool follow) { requests.followShortcutSettings(follow); };
  hooks.closeEditors = [&editors = editors_](std::function<void(bool)> done) {
    if (editors) editors->closeBeforeQuit(std::move(done));
    else done(true);
  };
  hooks.keepEdits = [&editors = editors_] {
    if (editors) editors->keepUnsaved();
  };
  hooks.forgetKeptEdits = [&editors = editors_] {
    if (editors) editors->forgetKept();
  };
  hooks.reopenKeptEdits = [&editors = editors_](std::function<void(const std::vector<std::string>&)> reopened) {
    if (editors) editors->reopenKept(std::move(reopened));
  };
  delegate_ = std::make_unique<AppDelegate>(std::move(uses), std::move(hooks));
  return *delegate_;
}

AppUpdater::Uses AppModel::updaterUses() {
  return {services_.defaults, services_.paths.environment, hotkeys_, services_.now,
          [&requests = requests_] { requests.quit(); }};
}

QuickAccessController::Uses AppModel::quickAccessUses() { return {state_, services_.screen, *capture_, shellWindows_}; }

EditorSession::Uses AppModel::editorUses() {
  return {state_,
          services_.paths,
          services_.clipboard,
          *historyService_,
          *sendToAgent_,
          services_.now,
          services_.timeZone,
          *ai_,
          [&requests = requests_](SettingsTab tab) { requests.showSettings(tab); }};
}

EditorWindows& AppModel::makeEditors() {
  EditorHooks hooks;
  hooks.pin = [&pins = *pins_](const QImage& image, double scale, const std::string& title) {
    pins.pin(image, scale, title);
  };
  hooks.commandPalette = [&palette = *palette_](EditorWindowController& editor) {
    palette.show(CommandPalette::Target::inEditor(editor));
  };
  hooks.agentControls = [](EditorSession& session) { return new EditorAgentControls(session); };
  hooks.aiControls = [](EditorSession& session) { return new EditorAIControls(session); };
  hooks.beautifyButton = [&beautify = *beautify_](EditorSession& session) {
    return BeautifyEntries::editorButton(session, beautify);
  };
  editors_ = std::make_unique<EditorWindows>(editorUses(), std::move(hooks));
  shellWindows_.editor = editors_.get();
  return *editors_;
}

std::function<void()> AppModel::importer() {
  return [target = CleanShotImporter::Target{state_, services_.defaults, services_.paths, desktopService_->toast()}] {
    CleanShotImportWindow::showFound(target);
  };
}
}  // namespace pictrove
