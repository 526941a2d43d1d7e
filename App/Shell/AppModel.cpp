#include "App/Shell/AppModel.h"

#include <algorithm>

#include <QCoreApplication>

#include "App/AI/AIController.h"
#include "App/Capture/CaptureBarWindow.h"
#include "App/Capture/ScrollingCaptureSession.h"
#include "App/Capture/ElementReader.h"
#include "App/Compression/BackgroundCompressor.h"
#include "App/Agents/AgentApprovalAlert.h"
#include "App/Agents/AgentController.h"
#include "App/Beautify/BeautifyService.h"
#include "App/DeleteLast/DeleteLastController.h"
#include "App/History/HistoryService.h"
#include "App/History/HistoryWindow.h"
#include "App/Measure/MeasureService.h"
#include "App/Pairs/PairService.h"
#include "App/Palette/CommandPalette.h"
#include "App/Palette/LiveActionContext.h"
#include "App/Permission/PermissionController.h"
#include "App/Recording/RecordingController.h"
#include "App/Recording/RecordingService.h"
#include "App/Recording/RecordingStage.h"
#include "App/Pin/Pins.h"
#include "App/SendToAgent/SendToAgentService.h"
#include "App/Settings/WindowCoordinator.h"
#include "App/Shell/AppUpdater.h"
#include "App/Shell/FileManager.h"
#include "App/Shortcuts/DesktopShortcutService.h"
#include "App/Shortcuts/ShortcutSheetController.h"
#include "App/SmartPaste/SmartPasteController.h"
#include "App/Sync/SyncService.h"
#include "App/Shell/WhatsNewWindow.h"
#include "Core/Actions/ActionCatalog.h"
#include "Core/Capture/CaptureGeometry.h"
#include "Core/Capture/RememberedArea.h"
#include "Imaging/ImageCompositing.h"
#include "Platform/CommandLauncher.h"
#include "Platform/DesktopBackend.h"
#include "Platform/DesktopScreenshotKeys.h"
#include "Platform/FrameSource.h"
#include "Platform/Keyboard.h"
#include "Platform/OwnWindows.h"
#include "Platform/AccessibilityStatus.h"
#include "Platform/Linux/Accessibility/AccessibilitySwitch.h"
#include "Platform/Linux/Accessibility/DesktopAccessibilityProbe.h"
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

bool retentionChanged(const CapturePreferences& previous, const CapturePreferences& next) {
  if (next.historyUnlimited) return !previous.historyUnlimited;
  if (previous.historyUnlimited) return true;
  return std::max<std::int64_t>(next.historyLimit, 1) != std::max<std::int64_t>(previous.historyLimit, 1);
}

}  // namespace

AppModel::AppModel(Services services)
    : services_(std::move(services)),
      state_(services_.defaults),
      hotkeys_(services_.hotkeyBackend) {
  connect(&state_, &AppState::settingsReplaced, this, &AppModel::settingsChanged);
  CommandLauncher* launcher = services_.launcher;
  if (launcher == nullptr) launcher = (ownLauncher_ = std::make_unique<PosixCommandLauncher>()).get();
  SendToAgentService::Hooks agentHooks;
  agentHooks.now = services_.now;
  agentHooks.timeZone = services_.timeZone;
  agentHooks.redactionCanRun = [this] { return ai().canRun(AIFeature::autoRedact); };
  agentHooks.beep = [this] {
    if (auto& beep = palette().desktop.beep) beep();
  };
  sendToAgent_ = std::make_unique<SendToAgentService>(state_, services_.paths, services_.screen, services_.clipboard,
                                                      *launcher, elementReader(), std::move(agentHooks));
  HistoryService::Handoff handoff;
  handoff.copy = [this](const CaptureItem& item) { copy(item); };
  handoff.pin = [this](const CaptureItem& item) { pin(item); };
  handoff.send = [this](const std::filesystem::path& file, const std::string& original,
                        const std::optional<Uuid>& destination) {
    SendToAgentService& agents = sendToAgent();
    agents.send(file, 0, original, agents.redactionCanRun(), destination);
  };
  handoff.editor = [this] { return editor; };
  historyService_ = std::make_unique<HistoryService>(state_, services_.paths, services_.alerts, trash(), opener(),
                                                     std::move(handoff));
  HistoryService* history = historyService_.get();
  connect(history, &HistoryService::captureRemembered, this,
          [this](const HistoryEntry& entry) { ai().captureRemembered(entry); });
  connect(history, &HistoryService::captureMoved, this, [this](const std::string& from, const std::string& to) {
    ai().captureMoved(from, to);
    sendToAgent().captureMoved(from, to);
  });
  connect(history, &HistoryService::entryRepointed, this,
          [this](const std::string& from, const std::string& to) { ai().captureMoved(from, to); });
  beautify_ = std::make_unique<BeautifyService>(state_, services_.paths, services_.screen, services_.clipboard,
                                                *historyService_, services_.now);
  connect(history, &HistoryService::capturesForgotten, this, [this] { ai().historyChanged(); });
  connect(history, &HistoryService::cleared, this, [this] { ai().clearIndex(); });
  desktopShortcuts_ = std::make_unique<DesktopShortcutService>(
      state_, hotkeys_, services_.desktop, [this](const std::string& sentence) { present(sentence); });
  PairService::Hooks pairHooks;
  pairHooks.now = services_.now;
  pairHooks.label = [this](const HistoryEntry& entry) { return captureLabel(entry); };
  pairHooks.reveal = [this](const std::filesystem::path& file) { FileManager::reveal(*this, file); };
  pairs_ = std::make_unique<PairService>(state_, services_.paths, *historyService_, services_.clipboard,
                                         std::move(pairHooks));
  MeasureService::Hooks measureHooks;
  measureHooks.beginCapture = [this] { return beginCapture(); };
  measureHooks.endCapture = [this] { endCapture(); };
  measureHooks.present = [this](const CaptureError& error) { present(error); };
  measureHooks.showSettings = [this] { windows().showSettings(SettingsTab::capture); };
  measureHooks.placesWindows = [this] { return ownWindows().placesWindows(); };
  measure_ = std::make_unique<MeasureService>(state_, services_.screen, services_.surfaces, services_.clipboard,
                                              std::move(measureHooks));
  makeRecording();
  if (preferences().elementCapture.enabled) accessibilitySwitch().hold(elementCaptureUser, true);
  services_.surfaces.keepWindowContents(preferences().cleanCapture.leavesSomethingOut());
}

AppModel::~AppModel() {
  // Whatever ended the run, a screenshot still waiting for its name or its
  // file is kept, however long its write takes.
  writeWaitingScreenshots();
  writeScreenshotsUnderWay();
  historyWindow_.reset();
  palette_.reset();
  recording_.reset();
}

void AppModel::quit() {
  if (onQuit) onQuit();
  else QCoreApplication::quit();
}

void AppModel::makeRecording() {
  RecordingService::Services made;
  made.makeFrameSource = services_.makeFrameSource;
  if (!made.makeFrameSource)
    made.makeFrameSource = [desktop = services_.desktop,
                            &settings = services_.defaults]() -> std::unique_ptr<FrameSource> {
      if (desktop != nullptr) return desktop->makeFrameSource(settings);
      return std::make_unique<UnavailableFrameSource>("There is no desktop session to record.");
    };
  made.makeAudioSource = services_.makeAudioSource;
  if (services_.compressor == nullptr) {
    ownCompressor_ = std::make_unique<BackgroundCompressor>();
    services_.compressor = ownCompressor_.get();
  }
  made.compressor = services_.compressor;
  made.makeReproInput = services_.makeReproInput;
  made.makeInputSource = services_.makeInputSource;
  made.makeCameraFeed = services_.makeCameraFeed;
  RecordingService::Handoff handoff;
  handoff.beginCapture = [this] { return beginCapture(); };
  handoff.endCapture = [this] { endCapture(); };
  handoff.freezeDisplays = [this](const std::vector<DisplayInfo>& displays, std::function<void(Stills)> then,
                                  std::function<void(const CaptureError&)> failed) {
    freezeDisplays(displays, std::move(then), std::move(failed));
  };
  handoff.noteFrontmost = [this] { sendToAgent().noteFrontmost(); };
  handoff.present = [this](const std::string& sentence) { present(sentence); };
  handoff.showPermissionGuide = [this] { permission().showGuide(false); };
  handoff.copy = [this](const CaptureItem& item) { copy(item); };
  handoff.quickAccess = [this] { return quickAccess; };
  handoff.reveal = [this](const std::filesystem::path& file) {
    if (revealFile) revealFile(file);
    else FileManager::reveal(*this, file);
  };
  handoff.isAgentClip = [this] { return agents().isRecordingClip(); };
  handoff.saved = [this](const std::filesystem::path& file) {
    agents().setFinishedRecording(file);
    // Captions are written beside it; with them off the AI stays unloaded.
    if (preferences().ai.captions) ai().recordingFinished(file);
  };
  handoff.showRecordingSettings = [this] { windows().showSettings(SettingsTab::recording); };
  RecordingService::Desktop desktop{services_.screen,   services_.surfaces, services_.clipboard,     opener(),
                                    hotkeys_,           elementReader(),    accessibilitySwitch(),   accessibility(),
                                    services_.desktop};
  recording_ = std::make_unique<RecordingService>(state_, services_.paths, services_.alerts, *historyService_, desktop,
                                                  services_.now, services_.timeZone, std::move(handoff),
                                                  std::move(made));
}

AppUpdater& AppModel::updates() {
  // The program sits at its bundle's root.
  if (!updates_)
    updates_ = std::make_unique<AppUpdater>(*this, QCoreApplication::applicationDirPath().toStdString());
  return *updates_;
}

SyncService& AppModel::sync() {
  if (!sync_) {
    SyncService::Hooks hooks;
    hooks.now = services_.now;
    hooks.showSettings = [this] { windows().showSettings(SettingsTab::general); };
    SyncService::Services seams;
    seams.makeServer = services_.makeSyncServer;
    seams.secrets = services_.syncSecrets;
    sync_ = std::make_unique<SyncService>(services_.defaults, services_.paths, state_, *historyService_,
                                          services_.alerts, services_.clipboard, opener(), std::move(hooks),
                                          std::move(seams));
    otherComputers = sync_.get();
  }
  return *sync_;
}

// Capture and Send to Agent: an area picked over frozen displays goes
// straight to the default destination with the context of the window that
// was in front. No file, history entry or card.
void AppModel::captureAndSendToAgent() {
  // Taken first, while the person's window is still in front.
  std::optional<CaptureContext> context = SendToAgentService::frontmostContext(services_.screen, services_.now());
  if (!beginCapture()) return;
  std::vector<DisplayInfo> displays = services_.screen.displays();
  freezeDisplays(displays, [this, displays, context](Stills stills) {
    services_.surfaces.pickArea(displays, stills, AreaPurpose::sendToAgent,
                                [this, context](std::optional<AreaSelection> selection) {
      if (!selection || !selection->frozenImage) {
        endCapture();
        return;
      }
      RememberedArea(selection->display, selection->rect).save(services_.defaults);
      const DisplayInfo& display = selection->display;
      auto pixels = CaptureGeometry::pixelRect(selection->rect, display.scale, display.pixelSize());
      auto crop = pixels ? ImageCompositing::crop(*selection->frozenImage, *pixels) : std::nullopt;
      if (!crop) {
        endCapture();
        return;
      }
      if (preferences().playSound) services_.sound.play(SoundPlayer::Sound::screenCapture);
      sendToAgent_->send(*crop, display.scale, context, std::nullopt, sendToAgent_->redactionCanRun(), std::nullopt);
      endCapture();
    });
  });
}

WhatsNewWindow& AppModel::whatsNew() {
  if (!whatsNew_)
    whatsNew_ = std::make_unique<WhatsNewWindow>(state_, services_.defaults, QCoreApplication::applicationDirPath().toStdString());
  return *whatsNew_;
}

void AppModel::settingsChanged(const CapturePreferences& previous) {
  if (affectsShortcuts(previous, preferences()) && onHotkeysChanged) onHotkeysChanged();
  if (previous.hotkeys != preferences().hotkeys) desktopShortcuts_->followDesktopShortcuts();
  if (retentionChanged(previous, preferences())) historyService_->applyHistoryRetention();
  if (previous.elementCapture.enabled != preferences().elementCapture.enabled)
    accessibilitySwitch().hold(elementCaptureUser, preferences().elementCapture.enabled);
  if (previous.cleanCapture != preferences().cleanCapture)
    services_.surfaces.keepWindowContents(preferences().cleanCapture.leavesSomethingOut());
  if (previous.ai.search != preferences().ai.search) {
    if (preferences().ai.search) {
      ai().indexRecentCaptures();
    } else {
      ai().clearIndex();
    }
  }
}

const CaptureHistory& AppModel::history() const { return historyService_->history(); }

void AppModel::setHistory(CaptureHistory history) { historyService_->setHistory(std::move(history)); }

PermissionController& AppModel::permission() {
  if (!permission_) permission_ = std::make_unique<PermissionController>(*this);
  return *permission_;
}

LoginItem& AppModel::loginItem() {
  if (services_.loginItem) return *services_.loginItem;
  if (!ownLoginItem_) {
    // The autostart folder beside our own configuration folder.
    std::filesystem::path autostart = services_.paths.settingsFile.parent_path().parent_path() / "autostart";
    ownLoginItem_ = std::make_unique<XdgLoginItem>(autostart, QCoreApplication::applicationFilePath().toStdString());
  }
  return *ownLoginItem_;
}

AccessibilityProbe& AppModel::accessibility() {
  if (services_.accessibility) return *services_.accessibility;
  if (!ownAccessibility_) ownAccessibility_ = std::make_unique<DesktopAccessibilityProbe>();
  return *ownAccessibility_;
}

Keyboard& AppModel::keyboard() {
  if (services_.keyboard) return *services_.keyboard;
  if (!ownKeyboard_) {
    if (services_.desktop != nullptr) ownKeyboard_ = services_.desktop->makeKeyboard();
    if (!ownKeyboard_) ownKeyboard_ = std::make_unique<NoKeyboard>();
  }
  return *ownKeyboard_;
}

OwnWindows& AppModel::ownWindows() {
  if (services_.desktop != nullptr) return services_.desktop->ownWindows();
  if (!ownWindows_) ownWindows_ = std::make_unique<QtOwnWindows>();
  return *ownWindows_;
}

std::optional<std::string> AppModel::withheld(DesktopAbility ability) const {
  if (services_.desktop == nullptr) return std::nullopt;
  return services_.desktop->withheld(ability);
}

Trash& AppModel::trash() {
  if (services_.trash) return *services_.trash;
  if (!ownTrash_) ownTrash_ = std::make_unique<FreedesktopTrash>();
  return *ownTrash_;
}

FileOpener& AppModel::opener() {
  if (services_.opener) return *services_.opener;
  if (!ownOpener_) ownOpener_ = std::make_unique<DesktopFileOpener>();
  return *ownOpener_;
}

WindowCoordinator& AppModel::windows() {
  if (!windows_) {
    SettingsUses uses{state_,
                      services_.paths,
                      services_.defaults,
                      *historyService_,
                      services_.alerts,
                      hotkeys_,
                      services_.hotkeyBackend,
                      *recording_,
                      *desktopShortcuts_,
                      accessibility(),
                      services_.desktop};
    uses.ai = [this]() -> AIController& { return ai(); };
    uses.agents = [this]() -> AgentController& { return agents(); };
    uses.sync = [this]() -> SyncService& { return sync(); };
    uses.updates = [this]() -> AppUpdater& { return updates(); };
    uses.whatsNew = [this]() -> WhatsNewWindow& { return whatsNew(); };
    uses.permission = [this]() -> PermissionController& { return permission(); };
    uses.shortcutSheet = [this]() -> ShortcutSheetController& { return shortcutSheet(); };
    uses.loginItem = [this]() -> LoginItem& { return loginItem(); };
    uses.now = services_.now;
    uses.timeZone = services_.timeZone;
    uses.showHistory = [this] { showHistory(); };
    uses.registerHotkeys = [this] { registerHotkeys(); };
    uses.trayTakesDrops = [this] { return trayTakesDrops; };
    uses.desktopScreenshotKeys = [this] {
      return makeDesktopScreenshotKeys ? makeDesktopScreenshotKeys() : nullptr;
    };
    windows_ = std::make_unique<WindowCoordinator>(std::move(uses));
  }
  return *windows_;
}

CommandPalette& AppModel::palette() {
  if (!palette_) palette_ = std::make_unique<CommandPalette>(*this);
  return *palette_;
}

ActionContext AppModel::actionContext(const PaletteTarget& target) {
  LiveActionContext::State live{preferences(), recording_->recorder(), history(),
                                [this] { return ai().sibraAI().isOn(); },
                                [this] { return sync().preferences().enabled && sync().hasServer(); }};
  return LiveActionContext::of(target, live);
}

AIController& AppModel::ai() {
  if (!ai_) {
    AIController::Hooks hooks;
    hooks.beep = [this] {
      if (auto& beep = palette().desktop.beep) beep();
    };
    hooks.reveal = [this](const std::filesystem::path& file) {
      if (auto& reveal = palette().desktop.reveal) reveal(file);
    };
    hooks.present = [this](const std::string& sentence) { present(sentence); };
    hooks.showSettings = [this] { windows().showSettings(SettingsTab::ai); };
    hooks.timeZone = services_.timeZone;
    ai_ = std::make_unique<AIController>(state_, services_.paths, services_.defaults, *historyService_,
                                         services_.clipboard, *sendToAgent_, std::move(hooks),
                                         makePageReader ? makePageReader() : makeThreadedPageReader(),
                                         makeAIBackends ? makeAIBackends() : AIBackends::live(defaults()));
  }
  return *ai_;
}

AgentController& AppModel::agents() {
  if (!agents_) {
    AgentApprover* approver = services_.agentApprover;
    if (approver == nullptr) approver = (ownApprover_ = std::make_unique<AgentApprovalAlert>()).get();
    FileAttributes* attributes = services_.fileAttributes;
    if (attributes == nullptr) attributes = (ownAttributes_ = std::make_unique<ExtendedFileAttributes>()).get();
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
                               services_.desktop};
    AgentController::Hooks hooks;
    hooks.ai = [this]() -> AIController& { return ai(); };
    hooks.now = services_.now;
    hooks.timeZone = services_.timeZone;
    hooks.grabDisplay = [this](const DisplayInfo& display) { return grabDisplay(display, false, false); };
    hooks.desktopPicture = [this] { return beautify_->desktopPicture(); };
    hooks.countingDown = [this] { return recording_->stage().countdown() != nullptr; };
    hooks.reveal = [this](const std::filesystem::path& file) { FileManager::reveal(*this, file); };
    hooks.showSettings = [this] { windows().showSettings(SettingsTab::agents); };
    auto server = services_.makeAgentServer ? services_.makeAgentServer() : nullptr;
    agents_ = std::make_unique<AgentController>(std::move(uses), std::move(hooks), std::move(server));
  }
  return *agents_;
}

void AppModel::showHistory() {
  if (!historyWindow_) historyWindow_ = std::make_unique<HistoryWindow>(*this);
  historyWindow_->bringForward();
  // Captures whose files have gone drop out once they are found, without
  // holding up the window with a look at every file of a long history.
  historyService_->pruneHistoryInBackground();
}

std::optional<AgentCaptureLabel> AppModel::captureLabel(const HistoryEntry& entry) {
  return agents().captureLabel(entry);
}

void AppModel::registerHotkeys() {
  std::map<HotkeyAction, Hotkey> global;
  for (const auto& [action, hotkey] : preferences().hotkeys) {
    const AppAction* row = ActionCatalog::action(action);
    bool actionOn = row == nullptr || preferences().actions.isOn(row->id);
    if (actionOn && preferences().isSwitchedOn(action)) global.emplace(action, hotkey);
  }
  std::map<ActionID, Hotkey> commands;
  for (const auto& [id, hotkey] : preferences().registeredActionHotkeys()) {
    bool clashes = std::any_of(global.begin(), global.end(), [&](const auto& g) { return g.second == hotkey; });
    if (!clashes) commands.emplace(id, hotkey);
  }
  hotkeys_.registerHotkeys(global, commands);
}

}  // namespace pictrove
