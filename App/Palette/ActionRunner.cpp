/*
 * Carries out an action given its id and the subject it is meant for. run() first tries the
 * actions that need no subject, then refuses those this build lacks, and passes the rest on by
 * subject: an open editor, a history entry or a quick access card, where the last two end in
 * runOnFile(). The work itself is done by the services in uses_ and the callbacks in hooks_, and
 * an action that doesn't fit its subject beeps. runIfEnabled() puts an availability check in front
 * of the same path. palette_ must be set before any action that uses the palette or its desktop.
 */
#include "App/Palette/ActionRunner.h"
#include "App/OpenImages/OpenImages.h"
#include "App/Beautify/BeautifyService.h"
#include "App/Measure/MeasureService.h"
#include "App/Pairs/PairService.h"
#include "App/History/HistoryService.h"
#include "App/Recording/RecordingService.h"

#include <QImage>
#include <QPointer>
#include <QTimer>

#include "App/AI/AIController.h"
#include "App/AI/CaptureSearchWindow.h"
#include "App/Capture/CaptureService.h"
#include "App/DeleteLast/DeleteLastController.h"
#include "App/Beautify/BeautifyEntries.h"
#include "App/Editor/EditorCanvasView.h"
#include "App/Shortcuts/ShortcutSheetController.h"
#include "App/SmartPaste/SmartPasteController.h"
#include "App/Editor/EditorSession.h"
#include "App/Editor/EditorWindow.h"
#include "App/Import/CleanShotImporter.h"
#include "App/Notch/NotchDropHandler.h"
#include "App/Notch/NotchHUDController.h"
#include "App/Palette/ActionsInThisBuild.h"
#include "App/Palette/CommandPalette.h"
#include "App/Palette/LiveActionContext.h"
#include "App/Permission/PermissionController.h"
#include "App/QuickAccess/QuickAccessController.h"
#include "App/Recording/RecordingController.h"
#include "App/Repro/ReproController.h"
#include "App/SendToAgent/SendToAgentService.h"
#include "App/Shell/AppState.h"
#include "App/Shell/AppUpdater.h"
#include "App/Shell/DesktopService.h"
#include "App/Shell/ShellWindows.h"
#include "App/Shell/WhatsNewWindow.h"
#include "App/Sync/SyncService.h"
#include "Core/Actions/ActionCatalog.h"
#include "Core/Base/FilePath.h"
#include "Core/Base/Unicode.h"
#include "Core/QuickAccess/NotchDrop.h"
#include "Imaging/BackingScale.h"
#include "Platform/DesktopBackend.h"

namespace pictrove {

namespace {

using ID = ActionID;

// A history entry as the capture the file actions work on.
CaptureItem itemOf(const HistoryEntry& entry) {
  // The id is new on each call, so it identifies neither the entry nor a card. The file counts as
  // saved because the history already points to it.
  CaptureItem item;
  item.id = Uuid::random();
  item.url = entry.path;
  item.kind = entry.kind;
  item.isSaved = true;
  item.pixelSize = Size{double(entry.pixelWidth), double(entry.pixelHeight)};
  // The entry holds no scale, so a screenshot is loaded from disk to find it. If it can't be read,
  // the item keeps its default scale.
  if (entry.kind == CaptureKind::screenshot) {
    QImage image(QString::fromStdString(entry.path));
    if (!image.isNull()) item.scale = BackingScale::of(image);
  }
  return item;
}

}  // namespace

// compress_ is built from uses_ and hooks_, so both must be declared before it in the class. Its
// callbacks refer to the capture service and to this runner, and must not be called after either
// is gone.
ActionRunner::ActionRunner(Uses uses, Hooks hooks)
    : uses_(std::move(uses)),
      hooks_(std::move(hooks)),
      compress_({uses_.state, uses_.defaults, uses_.windows,
                 {uses_.desktopService, uses_.state, uses_.paths, uses_.history,
                  [&capture = uses_.capture](const std::string& why) { capture.present(why); }, hooks_.now},
                 [&capture = uses_.capture](const std::string& why) { capture.present(why); },
                 [this] { beep(); }}) {}

// Answers yes while nothing is known: with no clipboard to ask, or before its offer has arrived.
// Only a known offer without an image gives no, so the action isn't withheld too early.
bool ActionRunner::clipboardHasImage() {
  if (uses_.clipboard == nullptr) return true;
  std::shared_ptr<const ClipboardContents::Offer> offer = uses_.clipboard->known();
  return !offer || OpenImages::imageSource(*offer).has_value();
}

// Runs the work from the event loop after the caller has returned. With this runner as context,
// work still waiting is dropped when the runner is destroyed.
void ActionRunner::later(std::function<void()> work) { QTimer::singleShot(0, this, std::move(work)); }

void ActionRunner::beep() { uses_.desktopService.beep(); }

// True means the action is dealt with, even if it only beeped or found nothing to do; run() then
// stops. False sends run() on to the subject. The explicit ids are tested first and the catalog is
// asked only for what remains, so a new subject-free action needs its branch above that lookup, or
// it merely beeps.
bool ActionRunner::runWithoutSubject(const ActionID& id) {
  if (id == ID::captureArea) later([this] { uses_.capture.captureArea(); });
  else if (id == ID::captureWindow) later([this] { uses_.capture.captureWindow(); });
  else if (id == ID::captureFullScreen) later([this] { uses_.capture.captureFullScreen(); });
  else if (id == ID::captureSameArea) later([this] { uses_.capture.captureSameArea(); });
  else if (id == ID::captureElement) later([this] { uses_.capture.captureElement(); });
  else if (id == ID::toggleHideNotifications || id == ID::toggleHideDesktopIcons || id == ID::toggleHideMenuBarIcons)
    uses_.capture.toggleCleanCapture(id);
  else if (id == ID::recordScreen) later([this] { uses_.recording.toggleRecording(); });
  else if (id == ID::toggleShowClicks || id == ID::toggleShowKeystrokes || id == ID::toggleCamera)
    uses_.recording.toggleRecordingExtra(id);
  else if (id == ID::captureAndSend) later([this] { uses_.capture.captureAndSendToAgent(); });
  else if (id == ID::captureScrolling) later([this] { uses_.capture.captureScrolling(); });
  else if (id == ID::captureText) later([this] { uses_.capture.captureText(); });
  else if (id == ID::captureBar) hooks_.captureBar();
  else if (id == ID::stopRecording) {
    // Without a running recording, stop, pause and resume do nothing and don't beep, but still
    // count as dealt with.
    if (uses_.recording.recorder().isRecording()) uses_.recording.recorder().stop();
  } else if (id == ID::pauseRecording) {
    if (uses_.recording.recorder().isRecording()) uses_.recording.recorder().pause();
  } else if (id == ID::resumeRecording) {
    if (uses_.recording.recorder().isRecording()) uses_.recording.recorder().resume();
  } else if (id == ID::editDestinations) hooks_.showSettings(SettingsTab::sendToAgent);
  else if (id == ID::openLastCapture) {
    // Pruned first, so that the last capture is picked from what the history still keeps. A
    // recording opens in its default app and a screenshot in the editor.
    uses_.history.pruneHistory();
    std::optional<HistoryEntry> last = uses_.history.history().lastCapture();
    if (!last) beep();
    else if (last->kind == CaptureKind::recording) uses_.history.openInDefaultApp(*last);
    else uses_.history.edit(*last);
  } else if (id == ID::clearRecentCaptures) uses_.history.clearHistory();
  else if (id == ID::openCaptureFolder) uses_.capture.openCaptureFolder();
  else if (id == ID::permissionHelp) uses_.permission.showGuide(false);
  else if (id == ID::commandPalette) palette_->showFromMenuBar();
  else if (id == ID::settings) hooks_.showSettings(SettingsTab::general);
  else if (id == ID::showHistory) hooks_.showHistory();
  else if (id == ID::checkForUpdates) uses_.updates.checkForUpdates();
  else if (id == ID::whatsNew) uses_.whatsNew.show();
  else if (id == ID::syncNow) uses_.sync.syncNow();
  else if (id == ID::otherMacs) uses_.sync.showWindow();
  else if (id == ID::importCleanShot) {
    // Without the other tool's preferences here, the settings section lets the person choose the file.
    if (CleanShotImporter::isInstalled(uses_.paths.home)) hooks_.showCleanShotImport();
    else hooks_.showSettings(SettingsTab::general);
  }
  else if (id == ID::searchCaptures) CaptureSearchWindow::show(uses_.ai);
  else if (id == ID::explainError) later([this] { uses_.capture.explainError(); });
  else if (id == ID::quit) hooks_.quit();
  else if (id == ID::deleteLastCapture) uses_.deleteLast.deleteLast();
  else if (id == ID::pasteAsMarkdown) uses_.smartPaste.pasteAsMarkdown();
  else if (id == ID::keyboardShortcuts) uses_.shortcutSheet.showPinned();
  else if (id == ID::pixelRuler) later([this] { uses_.measure.showPixelRuler(); });
  else if (id == ID::pickColor) later([this] { uses_.measure.pickColor(std::nullopt); });
  else if (id == ID::pickColorHex) later([this] { uses_.measure.pickColor(ColorFormat::hex); });
  else if (id == ID::pickColorRGB) later([this] { uses_.measure.pickColor(ColorFormat::rgb); });
  else if (id == ID::pickColorSwiftUI) later([this] { uses_.measure.pickColor(ColorFormat::swiftUI); });
  else if (id == ID::pickColorNSColor) later([this] { uses_.measure.pickColor(ColorFormat::nsColor); });
  else if (id == ID::pairBeforeAfter) later([this] { uses_.pairs.pairLastBeforeAndAfter(); });
  else if (id == ID::editClipboardImage) hooks_.editClipboardImage();
  else if (id == ID::captureAreaIn3 || id == ID::captureAreaIn5 || id == ID::captureAreaIn10) {
    // One of the three ids has matched already, so what is neither 3 nor 5 must be 10.
    int seconds = id == ID::captureAreaIn3 ? 3 : id == ID::captureAreaIn5 ? 5 : 10;
    later([this, seconds] { uses_.capture.captureArea(seconds); });
  } else if (const AppAction* row = ActionCatalog::action(id); row != nullptr && row->group == ActionGroup::app &&
                                                                 row->afterScreenshot) {
    // Changes one field in a copy and sets the whole back, which leaves the other preferences as
    // they were.
    CapturePreferences preferences = uses_.state.preferences();
    preferences.afterScreenshot = *row->afterScreenshot;
    uses_.state.setPreferences(preferences);
    uses_.desktopService.toast().show(
        QObject::tr("After a screenshot: %1").arg(QObject::tr(std::string(title(*row->afterScreenshot)).c_str())),
        QStringLiteral("checkmark.circle"), 3.5);
  } else if (row != nullptr && row->input == ActionInput::nothing) {
    // A subject-free action whose feature is missing.
    beep();
  } else {
    // Either the action needs a subject or the catalog doesn't know it.
    return false;
  }
  return true;
}

void ActionRunner::copyShared(const CaptureItem& item) {
  // With hiding switched off the AI stays unloaded.
  if (item.kind != CaptureKind::screenshot || !uses_.state.preferences().ai.autoRedact) return uses_.capture.copy(item);
  // The answer may come after this runner is gone; the QPointer is then empty and nothing is
  // copied.
  QPointer<ActionRunner> self(this);
  uses_.ai.fileToShare(item, [self, item](std::optional<std::filesystem::path> file) {
    // None: the sensitive info couldn't be hidden, and nothing unredacted leaves.
    if (!self || !file) return;
    // The callback has its own copy of the item, since the caller's reference may no longer be
    // valid. Only the file is replaced; id, kind and scale stay.
    CaptureItem shared = item;
    shared.url = *file;
    self->uses_.capture.copy(shared);
  });
}

// Most branches test the kind along with the id, so an action that doesn't suit the file falls
// through to the beep: trimming a screenshot, for example, or pinning a recording. Copying,
// showing, opening and compressing take either kind. The destination matters only for sending.
void ActionRunner::runOnFile(const ActionID& id, const CaptureItem& item, const std::optional<Uuid>& destination) {
  CommandPalette& palette = *palette_;
  if (id == ID::copy) copyShared(item);
  else if ((id == ID::sendToAgent || id == ID::sendToDestination) && item.kind == CaptureKind::screenshot) {
    SendToAgentService& agents = uses_.sendToAgent;
    agents.send(item.url, item.scale, {}, uses_.ai.canRun(AIFeature::autoRedact), destination);
  }
  else if (id == ID::showInFinder) palette.desktop.reveal(item.url);
  else if (id == ID::edit && item.kind == CaptureKind::screenshot) uses_.capture.edit(item);
  else if (id == ID::openRecording) palette.desktop.open(item.url);
  else if (id == ID::pin && item.kind == CaptureKind::screenshot) hooks_.pin(item);
  else if (id == ID::beautify && item.kind == CaptureKind::screenshot) BeautifyEntries::beautify(item.url, uses_.beautify);
  else if (id == ID::askAI && item.kind == CaptureKind::screenshot) uses_.ai.askAI(item.url);
  else if (id == ID::compress) compress_.ask(item);
  else if (id == ID::saveGIF && item.kind == CaptureKind::recording)
    uses_.recording.saveGIF(item.url, uses_.state.preferences().recording.gifPreset);
  else if (id == ID::trimRecording && item.kind == CaptureKind::recording) uses_.recording.trimRecording(item.url);
  else if (id == ID::exportRecording && item.kind == CaptureKind::recording) uses_.recording.exportRecording(item.url);
  else if (id == ID::reproSteps && item.kind == CaptureKind::recording) uses_.recording.repro().show(item.url);
  else if (id == ID::copyText && item.kind == CaptureKind::screenshot) uses_.ai.copyText(item.url);
  else if (id == ID::translate && item.kind == CaptureKind::screenshot) uses_.ai.translate(item.url);
  else if (id == ID::copyTranscript && item.kind == CaptureKind::recording) uses_.ai.copyTranscript(item.url);
  else beep();
}

// Acts on the open document through its session or its window's commands, not on a capture file,
// so unsaved edits are included. Ids without a branch here beep.
void ActionRunner::runInEditor(const ActionID& id, EditorWindowController& controller,
                               const std::optional<Uuid>& destination) {
  EditorSession& session = controller.session();
  if (id == ID::copy) controller.perform(EditorCommand::copy);
  else if (id == ID::sendToAgent || id == ID::sendToDestination) session.sendToAgent(destination);
  else if (id == ID::copyInstructions) session.copyInstructions(false);
  else if (id == ID::copyInstructionsJSON) session.copyInstructions(true);
  else if (id == ID::copyAndClose) controller.perform(EditorCommand::copyAndClose);
  else if (id == ID::save) controller.perform(EditorCommand::save);
  else if (id == ID::saveAs) {
    // Text editing is committed before the command starts; the other way round, the command would
    // run with that text still open.
    controller.canvas().commitTextEditing();
    controller.perform(EditorCommand::saveAs);
  } else if (id == ID::showInFinder) {
    // A document that has no file yet has nothing to show.
    if (session.fileURL()) palette_->desktop.reveal(*session.fileURL());
    else beep();
  } else if (id == ID::pin) controller.perform(EditorCommand::pin);
  else if (id == ID::beautify) BeautifyEntries::beautify(session, uses_.beautify);
  else if (id == ID::copyText) session.copyText();
  else if (id == ID::translate) session.translate();
  else if (id == ID::hideSensitiveInfo) session.hideSensitiveInfo();
  else if (id == ID::askAI) session.askAI();
  else if (id == ID::close) {
    controller.canvas().commitTextEditing();
    // Checked after the commit, right before use: a controller without a window gets no close
    // command.
    if (controller.window() != nullptr) controller.perform(EditorCommand::close);
  } else if (id == ID::undo) controller.perform(EditorCommand::undo);
  else if (id == ID::redo) controller.perform(EditorCommand::redo);
  else beep();
}

// The order matters: subject-free actions run whatever the target is, and the check for missing
// features comes before the target is looked at. An editor or entry target that is empty beeps.
void ActionRunner::run(const ActionID& id, const std::optional<Uuid>& destination, const PaletteTarget& target) {
  if (runWithoutSubject(id)) return;
  // Whatever the subject, a feature this build lacks runs nothing.
  if (ActionsInThisBuild::missing(id)) return beep();
  switch (target.kind) {
    case PaletteTarget::Kind::editor:
      if (target.editor) runInEditor(id, *target.editor, destination);
      else beep();
      return;
    case PaletteTarget::Kind::entry:
      if (target.entry) runOnFile(id, itemOf(*target.entry), destination);
      else beep();
      return;
    case PaletteTarget::Kind::card: {
      // The card controller gets the first try. If there is none, or it doesn't take the action,
      // the action runs on the card's file. A card target must carry its item.
      QuickAccessController* cards = uses_.windows.cards;
      if (cards != nullptr && cards->perform(id, target.item->id, destination)) return;
      // The card may have been saved, and moved, since the subject was made.
      std::optional<CaptureItem> current = cards != nullptr ? cards->item(target.item->id) : std::nullopt;
      // The controller's present item is preferred, and the target's older copy serves once the
      // card is gone.
      runOnFile(id, current.value_or(*target.item), destination);
      return;
    }
  }
}

// True means the action was started, not that it succeeded. An unknown id returns false silently,
// while a known but unavailable one beeps as well. No destination is passed on.
bool ActionRunner::runIfEnabled(const ActionID& id, const PaletteTarget& target) {
  const AppAction* row = ActionCatalog::action(id);
  if (row == nullptr) return false;
  ActionAvailability availability =
      ActionsInThisBuild::availability(*row, context(target), uses_.state.preferences().actions, notHere());
  if (!availability.isEnabled()) {
    beep();
    return false;
  }
  run(id, std::nullopt, target);
  return true;
}

// The updater and the desktop are asked now and their answers kept in the returned function, which
// doesn't refer to this runner. Later changes need a new call.
ActionsInThisBuild::NotHere ActionRunner::notHere() const {
  std::optional<std::string> updates = uses_.updates.unavailable();
  return [desktop = uses_.desktop.abilities(), updates = std::move(updates)](const ActionID& id) {
    if (id == ActionID::checkForUpdates) return updates;
    return desktop.withheld(id);
  };
}

// Gathers what decides whether actions are available. The questions about AI, sync, import and
// clipboard are functions, answered when called, and they hold this runner, so the state must not
// outlive it. Sync counts only when it is both enabled and has a server.
ActionContext ActionRunner::context(const PaletteTarget& target) {
  LiveActionContext::State live{uses_.state.preferences(), uses_.recording.recorder(), uses_.history.history(),
                                [this] { return uses_.ai.sibraAI().isOn(); },
                                [this] { return uses_.sync.preferences().enabled && uses_.sync.hasServer(); },
                                [this](AIFeature feature) { return uses_.ai.canRun(feature); },
                                [this] { return CleanShotImporter::isInstalled(uses_.paths.home); },
                                [this] { return clipboardHasImage(); }};
  return LiveActionContext::of(target, live);
}

}  // namespace pictrove
