/*
 * Builds the application's services in dependency order, hands them references to one another, and
 * carries out what they ask of the application as a whole. Hooks that need a window, a shortcut
 * flow or the quit signal through the shared requests_ object, whose signals are connected to
 * their handlers late in the constructor. A replaced set of settings is compared with the previous
 * one, and just the parts that differ are passed on. The delegate and the editors are made by
 * separate calls after construction, and shellWindows_ lets services made earlier reach such
 * windows once they are up.
 */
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
#include "App/Repro/DesktopReproInput.h"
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
#include "Platform/AccessibilityElements.h"
#include "Platform/AudioSource.h"
#include "Platform/CameraList.h"
#include "Platform/DesktopBackend.h"
#include "Platform/DesktopScreenshotKeys.h"
#include "Platform/FrameSource.h"
#include "Platform/OwnWindows.h"
#include "Platform/Linux/Accessibility/AccessibilitySwitch.h"
#include "Platform/PointerInput.h"
#include "Platform/SoundPlayer.h"
#include "Platform/SyncServer.h"

namespace pictrove {

namespace {

// Says whether a settings change touches anything that decides which shortcuts are registered;
// settingsChanged announces shortcutsChanged on a true result. A setting that switches a shortcut
// on or off has to be compared here, or its key stays as it was until the next registration. For
// example, a change of elementCapture.enabled gives true, while a change of
// showCursorInScreenshots alone gives false.
bool affectsShortcuts(const CapturePreferences& a, const CapturePreferences& b) {
  return a.hotkeys != b.hotkeys || a.actions != b.actions || a.actionsSwitchedOff() != b.actionsSwitchedOff() ||
         a.elementCapture.enabled != b.elementCapture.enabled || a.captureModes != b.captureModes ||
         a.measureShortcutsOff() != b.measureShortcutsOff() || a.ai.explainErrors != b.ai.explainErrors ||
         a.measureAndOpenActionsOff() != b.measureAndOpenActionsOff();
}

}  // namespace

// The state and the hotkeys are initialised from the services_ member, not from the parameter,
// which has been moved from by then. That needs services_ declared before both, since members are
// initialised in the order of their declaration. The order of the statements in the body matters
// as much: a service is dereferenced as soon as a later one takes it.
AppModel::AppModel(Services services)
    : services_(std::move(services)), state_(services_.defaults), hotkeys_(services_.desktop.hotkeys()) {
  // The handler dereferences services that are made further down, desktopShortcuts_ and
  // historyService_ among them, so no step before those exist may replace the settings.
  connect(&state_, &AppState::settingsReplaced, this, &AppModel::settingsChanged);
  DesktopServices& desktop = services_.desktop;
  clipboardContents_ = std::make_unique<ClipboardContents>(&desktop.clipboard(), desktop.clipboardReader());
  desktopService_ = std::make_unique<DesktopService>(desktop.opener(), services_.alerts);
  pins_ = std::make_unique<Pins>(desktop.ownWindows());
  // Hooks catch this member by reference, so they can be handed out before the windows exist. A
  // request made before the connections near the end of the constructor has no receiver and is
  // lost. The local references caught in lambdas here stand for the objects they name, so those
  // lambdas stay valid after the constructor returns.
  AppRequests& requests = requests_;
  elementReader_ = std::make_unique<ElementReader>([&desktop] { return desktop.makeAccessibilityElements(); });
  accessibilitySwitch_ = std::make_unique<AccessibilitySwitch>(desktop.accessibilityStatus());
  SendToAgentService::Hooks agentHooks;
  agentHooks.now = services_.now;
  agentHooks.timeZone = services_.timeZone;
  // Inside this lambda `desktop` is the DesktopService just made, not the DesktopServices
  // reference of the same name outside.
  agentHooks.beep = [&desktop = *desktopService_] { desktop.beep(); };
  sendToAgent_ = std::make_unique<SendToAgentService>(state_, services_.paths, desktop.screen(), desktop.clipboard(),
                                                      desktop.launcher(), *elementReader_, desktopService_->toast(),
                                                      std::move(agentHooks));
  historyService_ = std::make_unique<HistoryService>(state_, services_.paths, services_.alerts, desktop.trash(),
                                                     desktop.opener(), shellWindows_);
  connect(historyService_.get(), &HistoryService::pinAsked, this, [&pins = *pins_](const CaptureItem& item) {
    pins.pin(item);
  });
  beautify_ = std::make_unique<BeautifyService>(state_, services_.paths, desktop.screen(), desktop.clipboard(),
                                                *historyService_, services_.now);
  {
    DesktopService& shown = *desktopService_;
    AIController::Hooks hooks;
    hooks.beep = [&shown] { shown.beep(); };
    hooks.reveal = [&shown](const std::filesystem::path& file) { shown.reveal(file); };
    hooks.present = [&shown](const std::string& sentence) { shown.present(sentence); };
    hooks.showSettings = [&requests] { requests.showSettings(SettingsTab::ai); };
    hooks.timeZone = services_.timeZone;
    // The name is reported only when this loading happens after the destructor has begun; at other
    // times the call does nothing.
    hooks.loading = [this] { madeOnFirstUse("AI"); };
    ai_ = std::make_unique<AIController>(state_, services_.paths, services_.defaults, *historyService_,
                                         desktop.clipboard(), *sendToAgent_, shown.toast(), std::move(hooks),
                                         services_.makePageReader, services_.makeAIBackends);
  }
  followHistory(*historyService_, *ai_, *sendToAgent_, *this);
  connect(historyService_.get(), &HistoryService::sendAsked, this,
          [&agents = *sendToAgent_, &ai = *ai_](const std::filesystem::path& file, const std::string& original,
                                                const std::optional<Uuid>& destination) {
            // Whether automatic redaction can run is asked at the moment of sending, so a change
            // of settings since the start counts.
            agents.send(file, 0, original, ai.canRun(AIFeature::autoRedact), destination);
          });
  // Where search is on, the index is read from the start, so that the first
  // search finds it, and the screenshots it lacks (a quit or a crash cut
  // their reading short) are read again.
  historyService_->whenLoaded([&state = state_, &ai = *ai_] {
    // The switch is read when the history has loaded, not while the constructor runs. Later
    // changes of it are handled by followSearch.
    if (state.preferences().ai.search) ai.indexRecentCaptures();
  });
  {
    SyncService::Hooks hooks;
    hooks.now = services_.now;
    hooks.showSettings = [&requests] { requests.showSettings(SettingsTab::general); };
    SyncService::Services seams;
    seams.makeServer = [&desktop](const WebDavAccount& account) { return desktop.makeSyncServer(account); };
    seams.secrets = desktop.secrets();
    sync_ = std::make_unique<SyncService>(services_.defaults, services_.paths, state_, *historyService_,
                                          services_.alerts, desktop.clipboard(), desktop.opener(), std::move(hooks),
                                          std::move(seams));
  }
  // The program sits at its bundle's root.
  updates_ = std::make_unique<AppUpdater>(updaterUses(), QCoreApplication::applicationDirPath().toStdString());
  {
    SmartPasteController::Hooks hooks;
    hooks.makePageReader = services_.makePageReader;
    hooks.beep = [&shown = *desktopService_] { shown.beep(); };
    smartPaste_ = std::make_unique<SmartPasteController>(state_, *historyService_, desktop.clipboard(),
                                                         desktop.keyboard(), desktopService_->toast(),
                                                         std::move(hooks));
  }
  desktopShortcuts_ = std::make_unique<DesktopShortcutService>(
      state_, hotkeys_, desktop.session(),
      [&shown = *desktopService_](const std::string& sentence) { shown.present(sentence); });
  {
    // The permission controller takes the desktop shortcuts, and the capture service made next
    // asks the controller before it reads the screen; hence its place between the two.
    PermissionController::Uses uses{state_,           services_.paths,   services_.defaults, desktop.screen(),
                                    *desktopShortcuts_, *desktopService_, desktop.session()};
    PermissionController::Hooks hooks;
    hooks.showImport = importer();
    permission_ = std::make_unique<PermissionController>(std::move(uses), std::move(hooks));
  }
  // Needs the history, the AI, Beautify, the agent sending, smart paste and the permission
  // controller, all dereferenced inside. The measuring tools, the recording and the agents take
  // capture_ in their turn, so it can't move below them.
  makeCapture();
  connect(historyService_.get(), &HistoryService::copyAsked, this,
          [&capture = *capture_](const CaptureItem& item) { capture.copy(item); });
  MeasureService::Hooks measureHooks;
  // Measuring goes through the same begin and end as the recording's handoff does, so both answer
  // to the capture service's one notion of a capture under way. The result of beginCapture is
  // passed back and has to reach the caller.
  measureHooks.beginCapture = [&capture = *capture_] { return capture.beginCapture(); };
  measureHooks.endCapture = [&capture = *capture_] { capture.endCapture(); };
  measureHooks.present = [&capture = *capture_](const CaptureError& error) { capture.present(error); };
  measureHooks.showSettings = [&requests] { requests.showSettings(SettingsTab::capture); };
  measureHooks.placesWindows = [&windows = desktop.ownWindows()] { return windows.placesWindows(); };
  measure_ = std::make_unique<MeasureService>(state_, desktop.screen(), services_.surfaces, desktop.clipboard(),
                                              desktopService_->toast(), std::move(measureHooks));
  makeRecording();
  // The first function is asked for the present state each time: a capture that waits for the
  // person, or a recording's countdown, which exists only while it runs. It reads recording_, so
  // the presses are made after the recording.
  presses_ = std::make_unique<CapturePresses>(CapturePresses::Uses{
      state_,
      [&capture = *capture_, &recording = *recording_] {
        return capture.waitsForThePerson() || recording.stage().countdown() != nullptr;
      },
      [&toast = desktopService_->toast()](const QString& text) {
        toast.show(text, QStringLiteral("exclamationmark.circle"), 5);
      }});
  // Comes after the recording, whose recorder it takes, and before the pairs, whose labels are
  // asked of agents_.
  makeAgents();
  {
    PairService::Hooks hooks;
    hooks.now = services_.now;
    hooks.label = [&agents = *agents_](const HistoryEntry& entry) { return agents.captureLabel(entry); };
    hooks.reveal = [&shown = *desktopService_](const std::filesystem::path& file) { shown.reveal(file); };
    pairs_ = std::make_unique<PairService>(state_, services_.paths, *historyService_, desktop.clipboard(),
                                           desktopService_->toast(), std::move(hooks));
  }
  {
    DeleteLastController::Hooks hooks;
    hooks.now = services_.now;
    hooks.beep = [&shown = *desktopService_] { shown.beep(); };
    deleteLast_ = std::make_unique<DeleteLastController>(state_, services_.paths, *historyService_, *capture_,
                                                         desktop.trash(), desktopService_->toast(), shellWindows_,
                                                         std::move(hooks));
  }
  shortcutSheet_ =
      std::make_unique<ShortcutSheetController>(state_, hotkeys_, *desktopShortcuts_, desktop.keyboard());
  whatsNew_ =
      std::make_unique<WhatsNewWindow>(state_, services_.defaults, QCoreApplication::applicationDirPath().toStdString());
  // The runner takes nearly every service made above, so a new service that an action needs has to
  // be made before this call.
  makeActions();
  {
    CommandPalette::Uses uses{state_,
                              *historyService_,
                              services_.defaults,
                              hotkeys_,
                              *desktopShortcuts_,
                              services_.surfaces,
                              *actions_,
                              desktop.ownWindows(),
                              shellWindows_};
    CommandPalette::Hooks hooks;
    hooks.showSetting = [&requests](SettingsTab tab, const std::string& name) {
      requests.showSetting(tab, QString::fromStdString(name));
    };
    DesktopService& shown = *desktopService_;
    auto paletteDesktop = CommandPalette::Desktop::system(
        desktop.hotkeys(), [&shown](const std::filesystem::path& file) { shown.reveal(file); },
        [&shown](const std::filesystem::path& file) { shown.open(file); });
    paletteDesktop.beep = [&shown] { shown.beep(); };
    palette_ = std::make_unique<CommandPalette>(std::move(uses), std::move(hooks), std::move(paletteDesktop));
    // The palette and the runner need each other. The palette takes the finished runner when it is
    // made, and the runner is given the palette afterwards, which breaks the circle.
    actions_->setPalette(*palette_);
    connect(palette_.get(), &CommandPalette::openChanged, shortcutSheet_.get(),
            &ShortcutSheetController::paletteOpenChanged);
  }
  {
    CaptureBarWindow::Hooks hooks;
    hooks.beep = [&shown = *desktopService_] { shown.beep(); };
    // The bar runs an action through runIfEnabled, unlike the tray menu and the shortcuts, which
    // call run.
    hooks.runAction = [&actions = *actions_](const ActionID& id, const PaletteTarget& target) {
      actions.runIfEnabled(id, target);
    };
    captureBar_ = std::make_unique<CaptureBarWindow>(state_, *historyService_, desktop.hotkeys(),
                                                     desktop.ownWindows(), std::move(hooks));
  }
  // The settings need references to the agents, sync, updates and recording among others, so the
  // window coordinator is made after them. It must also exist before the connections below,
  // because Qt refuses to connect to a null receiver.
  makeWindows();
  connect(&requests_, &AppRequests::settingsAsked, windows_.get(), &WindowCoordinator::showSettings);
  connect(&requests_, &AppRequests::settingAsked, windows_.get(), &WindowCoordinator::showSetting);
  connect(&requests_, &AppRequests::historyAsked, this, &AppModel::showHistory);
  connect(&requests_, &AppRequests::performAsked, this, &AppModel::perform);
  connect(&requests_, &AppRequests::hotkeysAsked, this, &AppModel::registerHotkeys);
  connect(&requests_, &AppRequests::followShortcutSettingsAsked, this, &AppModel::followShortcutSettings);
  connect(&requests_, &AppRequests::quitAsked, this, &AppModel::quit);
  // From here on the settings in force at the start are applied once. settingsChanged acts on
  // differences alone, so without these lines a feature already switched on would wait for its
  // setting to be changed. A setting added to one place generally belongs in the other too.
  if (preferences().elementCapture.enabled) accessibilitySwitch_->hold(CaptureService::elementCaptureUser, true);
  if (preferences().agent.includeBrowserAddress)
    accessibilitySwitch_->hold(SendToAgentService::browserAddressUser, true);
  services_.surfaces.keepWindowContents(preferences().cleanCapture.leavesSomethingOut());
  desktop.screen().drawPointerInStills(preferences().showCursorInScreenshots);
}

AppModel::~AppModel() {
  // Set before the members are destroyed, which happens after this body ends, so that anything
  // made on first use during their teardown is reported by madeOnFirstUse.
  quitting_ = true;
  // What the editors held is theirs to finish; nothing opens into them now.
  shellWindows_.editor = nullptr;
}

// Called where something is made lazily, with a name for it. It reports only once the destructor
// has set quitting_; the reporting function is called without a check, so the services must supply
// one.
void AppModel::madeOnFirstUse(const char* what) {
  if (quitting_) services_.madeWhileQuitting(what);
}

// Writes one line to the error stream; given "AI" it says "Pictrove made its AI while quitting."
void AppModel::sayMadeWhileQuitting(const char* what) {
  std::fprintf(stderr, "Pictrove made its %s while quitting.\n", what);
}

// With a delegate the quit first asks about unsaved edits and waits for a recording, and may be
// called off. Before makeDelegate has run there is nothing to ask, so Qt is told to quit directly.
void AppModel::quit() {
  if (delegate_) delegate_->requestQuit();
  else QCoreApplication::quit();
}

// The delegate keeps unsaved edits before it goes on. Without one the event loop is simply ended
// with exit code 0.
void AppModel::quitOnSignal() {
  if (delegate_) delegate_->quitOnSignal();
  else QCoreApplication::exit(0);
}

void AppModel::makeCapture() {
  DesktopServices& desktop = services_.desktop;
  // The values are matched to the fields by position, and most are references, so the order here
  // must follow the struct's. Everything dereferenced must already be made, and must outlive the
  // capture service.
  CaptureService::Uses uses{state_,
                            services_.paths,
                            services_.defaults,
                            desktop.screen(),
                            services_.surfaces,
                            desktop.clipboard(),
                            desktop.sound(),
                            services_.alerts,
                            desktopService_->toast(),
                            *historyService_,
                            *sendToAgent_,
                            *beautify_,
                            *elementReader_,
                            desktop.ownWindows(),
                            *ai_,
                            shellWindows_,
                            desktop.session()};
  CaptureService::Hooks hooks;
  hooks.now = services_.now;
  hooks.timeZone = services_.timeZone;
  PermissionController& permission = *permission_;
  // The flow hands over a way to start itself again together with the question. The returned
  // answer tells it whether to go on now; `again` is moved, so it can't be used here afterwards.
  hooks.mayReadScreen = [&permission](std::function<void()> again) {
    return permission.admitsCapture(std::move(again));
  };
  hooks.showPermissionGuide = [&permission] { permission.showGuide(false); };
  hooks.pasteMarkdown = [&paste = *smartPaste_](const CaptureItem& item) { return paste.extend(item); };
  hooks.showSettings = [&requests = requests_](SettingsTab tab) { requests.showSettings(tab); };
  hooks.beep = [&shown = *desktopService_] { shown.beep(); };
  hooks.reveal = [&shown = *desktopService_](const std::filesystem::path& file) { shown.reveal(file); };
  capture_ = std::make_unique<CaptureService>(std::move(uses), std::move(hooks));
}

void AppModel::makeRecording() {
  DesktopServices& desktop = services_.desktop;
  // The sources and the input are passed as functions, so the recording service obtains them when
  // it calls, not at the start of the application. The compressor is different: it is one object,
  // owned outside, and passed by address.
  RecordingService::Services made;
  made.makeFrameSource = [&desktop] { return desktop.makeFrameSource(); };
  made.makeAudioSource = [&desktop] { return desktop.makeAudioSource(); };
  made.compressor = &services_.compressor;
  // Combines a new input source with the shared element reader, the same reader that captures and
  // agent sending use.
  made.makeReproInput = [&desktop, &elements = *elementReader_] {
    return DesktopReproInput::from(desktop.makeInputSource(), elements);
  };
  made.makeInputSource = [&desktop] { return desktop.makeInputSource(); };
  made.makeCameraFeed = services_.makeCameraFeed;
  made.cameras = desktop.cameras();
  CaptureService& capture = *capture_;
  DesktopService& shown = *desktopService_;
  RecordingService::Handoff handoff;
  handoff.beginCapture = [&capture] { return capture.beginCapture(); };
  handoff.endCapture = [&capture] { capture.endCapture(); };
  // Both callbacks are moved through to the capture service, so this wrapper keeps nothing and the
  // outcome goes straight back to the recording.
  handoff.freezeDisplays = [&capture](const std::vector<DisplayInfo>& displays, std::function<void(Stills)> then,
                                      std::function<void(const CaptureError&)> failed) {
    capture.freezeDisplays(displays, std::move(then), std::move(failed));
  };
  handoff.noteFrontmost = [&agents = *sendToAgent_] { agents.noteFrontmost(); };
  handoff.present = [&shown](const std::string& sentence) { shown.present(sentence); };
  handoff.showPermissionGuide = [&permission = *permission_] { permission.showGuide(false); };
  handoff.copy = [&capture](const CaptureItem& item) { capture.copy(item); };
  handoff.reveal = [&shown](const std::filesystem::path& file) { shown.reveal(file); };
  handoff.showRecordingSettings = [&requests = requests_] { requests.showSettings(SettingsTab::recording); };
  RecordingService::Desktop uses{desktop.screen(), services_.surfaces, desktop.clipboard(),   desktop.opener(),
                                 hotkeys_,         *elementReader_,    *accessibilitySwitch_, desktop.accessibility(),
                                 shown.toast(),    shellWindows_,      desktop.session(),
                                 desktop.folderChooser()};
  recording_ = std::make_unique<RecordingService>(state_, services_.paths, services_.alerts, *historyService_, uses,
                                                  services_.now, services_.timeZone, std::move(handoff),
                                                  std::move(made));
}

void AppModel::makeAgents() {
  DesktopServices& desktop = services_.desktop;
  AgentController::Uses uses{state_,
                             services_.paths,
                             services_.defaults,
                             *historyService_,
                             desktop.screen(),
                             services_.surfaces,
                             desktop.sound(),
                             recording_->recorder(),
                             services_.agentApprover,
                             desktop.fileAttributes(),
                             services_.alerts,
                             *ai_,
                             desktop.session()};
  AgentController::Hooks hooks;
  hooks.now = services_.now;
  hooks.timeZone = services_.timeZone;
  // Agents get their picture of a display from the capture service, so no second way of grabbing
  // the screen has to be kept in step with it.
  hooks.grabDisplay = [&capture = *capture_](const DisplayInfo& display) {
    return capture.grabDisplay(display, false, false);
  };
  hooks.desktopPicture = [&beautify = *beautify_] { return beautify.desktopPicture(); };
  hooks.countingDown = [&recording = *recording_] { return recording.stage().countdown() != nullptr; };
  hooks.reveal = [&shown = *desktopService_](const std::filesystem::path& file) { shown.reveal(file); };
  hooks.showSettings = [&requests = requests_] { requests.showSettings(SettingsTab::agents); };
  hooks.keepInPlace = [&windows = desktop.ownWindows()](QWindow& window, const QRect& frame, ScreenCorner corner) {
    return windows.keepInPlace(window, frame, corner);
  };
  hooks.noticeThroughDesktop = AgentIndicator::throughNotices(desktopService_->toast());
  // The server is made here, once, and its ownership passes to the controller along with the uses
  // and hooks.
  agents_ = std::make_unique<AgentController>(std::move(uses), std::move(hooks), services_.makeAgentServer());
  // agents_ is the context object, so Qt drops the connection when the controller goes and a late
  // signal can't reach it. The preferences are read at each save, so the caption switch counts as
  // it stands then.
  connect(recording_.get(), &RecordingService::recordingSaved, agents_.get(),
          [&state = state_, &agents = *agents_, &ai = *ai_](const std::filesystem::path& file) {
            recordingSaved(file, state.preferences(), agents, ai);
          });
}

// The agents hear of every saved file passed here, whatever the caption setting; the AI is called
// only where captions are on. It works on its arguments alone and touches no member of the model.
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
                          services_.desktop.session(), clipboardContents_.get()};
  ActionRunner::Hooks hooks;
  AppRequests& requests = requests_;
  hooks.showSettings = [&requests](SettingsTab tab) { requests.showSettings(tab); };
  hooks.showHistory = [&requests] { requests.showHistory(); };
  hooks.pin = [&pins = *pins_](const CaptureItem& item) { pins.pin(item); };
  hooks.quit = [&requests] { requests.quit(); };
  // Goes through perform instead of calling the bar directly, so an action behaves like the key:
  // with the bar off, its switch in the settings is opened and a notice shown.
  hooks.captureBar = [&requests] { requests.perform(HotkeyAction::captureBar); };
  hooks.showCleanShotImport = importer();
  // The uses are built now and copied into the lambda, but they hold references, so a run sees the
  // services as they are then. Beautify and the clipboard contents must therefore exist before the
  // actions are made.
  hooks.editClipboardImage = [uses = openImages()] { OpenImages::editClipboardImage(uses); };
  hooks.now = services_.now;
  actions_ = std::make_unique<ActionRunner>(std::move(uses), std::move(hooks));
}

void AppModel::makeWindows() { windows_ = std::make_unique<WindowCoordinator>(settingsUses()); }

// Gathers what the settings window works with. The clipboard contents are lent as a bare pointer
// that the model goes on owning, and the screenshot keys come through a function that makes them
// when asked.
SettingsUses AppModel::settingsUses() {
  SettingsUses uses{state_,
                    services_.paths,
                    services_.defaults,
                    *historyService_,
                    services_.alerts,
                    desktopService_->toast(),
                    hotkeys_,
                    services_.desktop.hotkeys(),
                    *recording_,
                    *desktopShortcuts_,
                    services_.desktop.accessibility(),
                    *whatsNew_,
                    *shortcutSheet_,
                    *agents_,
                    *sync_,
                    *updates_,
                    *permission_,
                    services_.desktop.loginItem(),
                    services_.desktop.folderChooser(),
                    services_.desktop.session(),
                    *ai_,
                    shellWindows_};
  uses.now = services_.now;
  uses.timeZone = services_.timeZone;
  uses.showHistory = [&requests = requests_] { requests.showHistory(); };
  uses.registerHotkeys = [&requests = requests_] { requests.registerHotkeys(); };
  uses.desktopScreenshotKeys = [&desktop = services_.desktop] { return desktop.makeScreenshotKeys(); };
  uses.clipboard = clipboardContents_.get();
  return uses;
}

// In this order: the shortcuts, the history's retention, the history turned
// on, the accessibility the features hold, clean capture, the search index.
void AppModel::settingsChanged(const CapturePreferences& previous) {
  // The state already holds the new settings when this runs, so `previous` is the only record of
  // what was there before. If only showCursorInScreenshots went from false to true, the
  // comparisons above it find nothing and just drawPointerInStills is called.
  const CapturePreferences& now = preferences();
  // This only announces the change. The keys are registered again if followShortcutSettings has
  // connected the signal, and are left alone otherwise.
  if (affectsShortcuts(previous, now)) Q_EMIT shortcutsChanged();
  // Compares the keys that result from the settings, not the settings themselves, so a change that
  // yields the same keys doesn't bother the desktop.
  if (desktopShortcuts_->keys(previous) != desktopShortcuts_->keys(now)) desktopShortcuts_->followDesktopShortcuts();
  followRetention(previous, now, *historyService_);
  // Acts on the step from off to on alone; turning the history off has no step of its own here.
  if (!previous.keepHistory && now.keepHistory) historyService_->historyTurnedOn();
  if (previous.elementCapture.enabled != now.elementCapture.enabled)
    accessibilitySwitch_->hold(CaptureService::elementCaptureUser, now.elementCapture.enabled);
  if (previous.agent.includeBrowserAddress != now.agent.includeBrowserAddress)
    accessibilitySwitch_->hold(SendToAgentService::browserAddressUser, now.agent.includeBrowserAddress);
  if (previous.cleanCapture != now.cleanCapture)
    services_.surfaces.keepWindowContents(now.cleanCapture.leavesSomethingOut());
  if (previous.showCursorInScreenshots != now.showCursorInScreenshots)
    services_.desktop.screen().drawPointerInStills(now.showCursorInScreenshots);
  followSearch(previous, now, *ai_);
}

// Builds the retention from both sets of settings and applies it only where the two differ, so an
// unrelated change doesn't set off a pass over the history.
void AppModel::followRetention(const CapturePreferences& previous, const CapturePreferences& now,
                               HistoryService& history) {
  if (HistoryRetention(previous) != HistoryRetention(now)) history.applyHistoryRetention();
}

// An unchanged switch returns at once, so other AI settings leave the index alone. From off to on
// the recent captures are indexed; from on to off the index is cleared, and turning search on
// again starts the indexing anew.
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

void AppModel::showHistory() {
  // The window is made at the first request and kept, so later ones only bring it forward. It
  // needs pairs_, recording_, ai_ and sync_, which the constructor has made. It is given the
  // address of what otherComputers returns, so that object has to live as long as the window.
  if (!historyWindow_) {
    madeOnFirstUse("History window");
    HistoryWindow::Hooks hooks;
    hooks.showSettings = [&requests = requests_](SettingsTab tab) { requests.showSettings(tab); };
    historyWindow_ = std::make_unique<HistoryWindow>(
        HistoryWindow::Uses{state_, services_.paths, *historyService_, *pairs_, *recording_, *ai_, shellWindows_,
                            &services_.otherComputers(*sync_)},
        std::move(hooks));
  }
  historyWindow_->bringForward();
  // Captures whose files have gone drop out once they are found, without
  // holding up the window with a look at every file of a long history.
  historyService_->pruneHistoryInBackground();
}

// Drops the old connection before making a new one, so being told true twice still leaves one
// registration for each change. Disconnecting a connection that was never made is harmless, which
// covers the first call. It registers nothing itself.
void AppModel::followShortcutSettings(bool follow) {
  disconnect(followingShortcuts_);
  if (follow) followingShortcuts_ = connect(this, &AppModel::shortcutsChanged, this, &AppModel::registerHotkeys);
}

// Reads the keys from the present settings each time, so callers need pass nothing. Global keys
// and commands go over in one call.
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
  // Wraps a capture flow as a press. The member pointer is copied into the inner function because
  // that may run after this one has returned; the capture service is caught by reference and
  // belongs to the model.
  auto task = [this, action, &capture](void (CaptureService::*flow)()) {
    presses_->press(action, [&capture, flow] { (capture.*flow)(); });
  };
  // The same for flows that live in the action runner. The id is copied for the later run, and the
  // empty target leaves the runner without a chosen capture or editor.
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
      // A countdown counts as under way, so a second press during it reaches toggleRecording at
      // once. The press that waits below takes a copy of this function, since the local is gone by
      // the time its turn comes.
      auto underWay = [&recording] {
        return recording.recorder().isRecording() || recording.stage().countdown() != nullptr;
      };
      // A stop, or a countdown cancelled, never waits; a start waits its
      // turn, and is no stop of a recording begun meanwhile.
      if (underWay()) QTimer::singleShot(0, this, [&recording] { recording.toggleRecording(); });
      else presses_->press(action, [&recording, underWay] {
        // Asked a second time when the turn comes. Say nothing ran when the key was pressed, and
        // the tray menu started a recording before the turn: underWay() is now true, and the press
        // does nothing, where a toggle would have stopped that recording.
        if (!underWay()) recording.toggleRecording();
      });
      return;
    }
    case HotkeyAction::captureBar:
      // Neither branch goes through presses_, so the bar's key answers right away even while a
      // capture is under way.
      if (!preferences().captureModes.captureBar) {
        // The bar's key, while it is off, opens its switch, and says so.
        windows_->showSetting(SettingsTab::capture, QString::fromUtf8(settingName(ActionRequirement::captureBar)->data()));
        auto key = preferences().hotkeys.find(HotkeyAction::captureBar);
        // With no key set for the bar, find gives end() and the shorter sentence is used, because
        // there is no key to name. Otherwise %1 is replaced by the key as it is displayed.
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
    // Runs on the next turn of the event loop and not through presses_, so the history opens
    // without waiting for a capture to end.
    case HotkeyAction::showHistory: QTimer::singleShot(0, this, &AppModel::showHistory); return;
    case HotkeyAction::sendToAgent: run(ActionID::captureAndSend); return;
    // The measuring tools run as their catalogue actions do.
    case HotkeyAction::pixelRuler: run(ActionID::pixelRuler); return;
    case HotkeyAction::pickColor: run(ActionID::pickColor); return;
    // An action without a case here is ignored without a notice, so a new shortcut needs its own
    // case to do anything.
    default: return;
  }
}

// The answers the menu needs, such as screen access, sync and the clipboard's image, are passed as
// functions and not as values, so the menu learns the state at the time it asks, not that of the
// start.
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

// Called once the constructor is through, since it dereferences the palette, the actions and the
// other services. From then on quit and quitOnSignal go through the delegate. The model keeps
// ownership; the reference returned is good until delegate_ is replaced or destroyed.
AppDelegate& AppModel::makeDelegate() {
  AppDelegate::Uses uses{state_,
                         services_.paths,
                         *historyService_,
                         *recording_,
                         *capture_,
                         *sendToAgent_,
                         *beautify_,
                         hotkeys_,
                         services_.desktop.hotkeys(),
                         *desktopShortcuts_,
                         services_.desktop.screen(),
                         services_.alerts,
                         *desktopService_,
                         services_.desktop.ownWindows(),
                         services_.desktop.session(),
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
  // Catches the owning pointer itself by reference, not the editors, so it doesn't matter whether
  // makeEditors runs before or after this. With no editors `done` is still called, with true;
  // without that answer the quit would wait for good.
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
  // Where there are no editors `reopened` is never called, so makeEditors has to come before the
  // delegate asks for kept edits.
  hooks.reopenKeptEdits = [&editors = editors_](std::function<void(const std::vector<std::string>&)> reopened) {
    if (editors) editors->reopenKept(std::move(reopened));
  };
  delegate_ = std::make_unique<AppDelegate>(std::move(uses), std::move(hooks));
  return *delegate_;
}

// Runs in the middle of the constructor, so it may use only what exists by then: the services, the
// hotkeys and requests_. The quit is caught as a request and not as a call to the delegate, which
// isn't made yet.
AppUpdater::Uses AppModel::updaterUses() {
  return {services_.defaults, services_.paths.environment, hotkeys_, services_.now,
          [&requests = requests_] { requests.quit(); }};
}

QuickAccessController::Uses AppModel::quickAccessUses() {
  return {state_, services_.desktop.screen(), *capture_, shellWindows_};
}

// Shared with every session the editors open. The fields are matched by position, and the
// references in them must outlive the editors.
EditorSession::Uses AppModel::editorUses() {
  return {state_,
          services_.paths,
          services_.desktop.clipboard(),
          *historyService_,
          *sendToAgent_,
          services_.now,
          services_.timeZone,
          *ai_,
          [&requests = requests_](SettingsTab tab) { requests.showSettings(tab); }};
}

// Needs the palette, the pins and Beautify, so it is called after the constructor. The shell's
// pointer is set at the end, and from then on services that hold shellWindows_ can reach the
// editors.
EditorWindows& AppModel::makeEditors() {
  EditorHooks hooks;
  hooks.pin = [&pins = *pins_](const QImage& image, double scale, const std::string& title) {
    pins.pin(image, scale, title);
  };
  hooks.commandPalette = [&palette = *palette_](EditorWindowController& editor) {
    palette.show(CommandPalette::Target::inEditor(editor));
  };
  // The controls are made with new and returned bare; nothing here keeps them, so whoever calls
  // the hook has to own them.
  hooks.agentControls = [](EditorSession& session) { return new EditorAgentControls(session); };
  hooks.aiControls = [](EditorSession& session) { return new EditorAIControls(session); };
  hooks.beautifyButton = [&beautify = *beautify_](EditorSession& session) {
    return BeautifyEntries::editorButton(session, beautify);
  };
  editors_ = std::make_unique<EditorWindows>(editorUses(), std::move(hooks));
  // A borrowed pointer beside the owning editors_. The two must change together, which is why the
  // destructor clears this one before the editors are destroyed.
  shellWindows_.editor = editors_.get();
  return *editors_;
}

// Gives the permission guide and the action runner the same way to open the import. The target is
// kept inside the returned function, so it doesn't depend on this call's locals, but
// desktopService_ must exist when this is called.
std::function<void()> AppModel::importer() {
  return [target = CleanShotImporter::Target{state_, services_.defaults, services_.paths, desktopService_->toast()}] {
    CleanShotImportWindow::showFound(target);
  };
}
}  // namespace pictrove
