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
#include "App/DeleteLast/DeleteLastController.h"
#include "App/History/HistoryService.h"
#include "App/History/HistoryWindow.h"
#include "App/Palette/CommandPalette.h"
#include "App/Permission/PermissionController.h"
#include "App/Recording/RecordingService.h"
#include "App/Pin/Pins.h"
#include "App/SendToAgent/SendToAgentService.h"
#include "App/Settings/WindowCoordinator.h"
#include "App/Shell/AppUpdater.h"
#include "App/Shell/FileManager.h"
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
  connect(history, &HistoryService::capturesForgotten, this, [this] { ai().historyChanged(); });
  connect(history, &HistoryService::cleared, this, [this] { ai().clearIndex(); });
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
  if (previous.hotkeys != preferences().hotkeys) followDesktopShortcuts();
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
  if (!windows_) windows_ = std::make_unique<WindowCoordinator>(*this);
  return *windows_;
}

AIController& AppModel::ai() {
  if (!ai_)
    ai_ = std::make_unique<AIController>(*this, makePageReader ? makePageReader() : makeThreadedPageReader(),
                                         makeAIBackends ? makeAIBackends() : AIBackends::live(defaults()));
  return *ai_;
}

AgentController& AppModel::agents() {
  if (!agents_) {
    AgentApprover* approver = services_.agentApprover;
    if (approver == nullptr) approver = (ownApprover_ = std::make_unique<AgentApprovalAlert>()).get();
    FileAttributes* attributes = services_.fileAttributes;
    if (attributes == nullptr) attributes = (ownAttributes_ = std::make_unique<ExtendedFileAttributes>()).get();
    auto server = services_.makeAgentServer ? services_.makeAgentServer() : nullptr;
    agents_ = std::make_unique<AgentController>(*this, std::move(server), *approver, *attributes);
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
  if (auto label = agents().label(entry.path)) return label;
  if (entry.copyPath) return agents().label(*entry.copyPath);
  return std::nullopt;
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
