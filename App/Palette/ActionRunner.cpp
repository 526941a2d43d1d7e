#include "App/Palette/ActionRunner.h"
#include "App/Beautify/BeautifyService.h"
#include "App/Measure/MeasureService.h"
#include "App/Pairs/PairService.h"
#include "App/History/HistoryService.h"
#include "App/Recording/RecordingService.h"

#include <QImage>
#include <QTimer>

#include "App/AI/AIController.h"
#include "App/AI/CaptureSearchWindow.h"
#include "App/DeleteLast/DeleteLastController.h"
#include "App/Beautify/BeautifyEntries.h"
#include "App/Editor/EditorCanvasView.h"
#include "App/Shortcuts/ShortcutSheetController.h"
#include "App/SmartPaste/SmartPasteController.h"
#include "App/Editor/EditorSession.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/Editor/EditorWindow.h"
#include "App/Import/CleanShotImportWindow.h"
#include "App/Import/CleanShotImporter.h"
#include "App/Notch/NotchDropHandler.h"
#include "App/Notch/NotchHUDController.h"
#include "App/OpenImages/OpenImages.h"
#include "App/Palette/ActionsInThisBuild.h"
#include "App/Palette/CommandPalette.h"
#include "App/Permission/PermissionController.h"
#include "App/QuickAccess/QuickAccessController.h"
#include "App/Recording/RecordingController.h"
#include "App/Repro/ReproController.h"
#include "App/SendToAgent/SendToAgentService.h"
#include "App/Settings/WindowCoordinator.h"
#include "App/Shell/AppModel.h"
#include "App/Shell/AppUpdater.h"
#include "App/Shell/WhatsNewWindow.h"
#include "App/Sync/SyncService.h"
#include "Core/Actions/ActionCatalog.h"
#include "Core/Base/FilePath.h"
#include "Core/Base/Unicode.h"
#include "Core/QuickAccess/NotchDrop.h"
#include "Imaging/BackingScale.h"

namespace pictrove::ActionRunner {

namespace {

using ID = ActionID;

// Flows start after the caller returns.
void task(AppModel& model, std::function<void()> work) { QTimer::singleShot(0, &model, std::move(work)); }

void beep(AppModel& model) { model.palette().desktop.beep(); }

// The actions that need no subject; false for every other.
bool runWithoutSubject(const ActionID& id, AppModel& model) {
  if (id == ID::captureArea) task(model, [&model] { model.captureArea(); });
  else if (id == ID::captureWindow) task(model, [&model] { model.captureWindow(); });
  else if (id == ID::captureFullScreen) task(model, [&model] { model.captureFullScreen(); });
  else if (id == ID::captureSameArea) task(model, [&model] { model.captureSameArea(); });
  else if (id == ID::captureElement) task(model, [&model] { model.captureElement(); });
  else if (id == ID::toggleHideNotifications || id == ID::toggleHideDesktopIcons || id == ID::toggleHideMenuBarIcons)
    model.toggleCleanCapture(id);
  else if (id == ID::recordScreen) task(model, [&model] { model.recording().toggleRecording(); });
  else if (id == ID::toggleShowClicks || id == ID::toggleShowKeystrokes || id == ID::toggleCamera)
    model.recording().toggleRecordingExtra(id);
  else if (id == ID::captureAndSend) task(model, [&model] { model.captureAndSendToAgent(); });
  else if (id == ID::captureScrolling) task(model, [&model] { model.captureScrolling(); });
  else if (id == ID::captureText) task(model, [&model] { model.captureText(); });
  else if (id == ID::captureBar) model.perform(HotkeyAction::captureBar);
  else if (id == ID::stopRecording) {
    if (model.recording().recorder().isRecording()) model.recording().recorder().stop();
  } else if (id == ID::pauseRecording) {
    if (model.recording().recorder().isRecording()) model.recording().recorder().pause();
  } else if (id == ID::resumeRecording) {
    if (model.recording().recorder().isRecording()) model.recording().recorder().resume();
  } else if (id == ID::editDestinations) model.windows().showSettings(SettingsTab::sendToAgent);
  else if (id == ID::openLastCapture) {
    model.historyService().pruneHistory();
    std::vector<HistoryEntry> newest = model.history().recent(1);
    if (newest.empty()) beep(model);
    else if (newest.front().kind == CaptureKind::recording) model.historyService().openInDefaultApp(newest.front());
    else model.historyService().edit(newest.front());
  } else if (id == ID::clearRecentCaptures) model.historyService().clearHistory();
  else if (id == ID::openCaptureFolder) model.openCaptureFolder();
  else if (id == ID::permissionHelp) model.permission().showGuide(false);
  else if (id == ID::commandPalette) model.palette().showFromMenuBar();
  else if (id == ID::settings) model.windows().showSettings(SettingsTab::general);
  else if (id == ID::showHistory) model.showHistory();
  else if (id == ID::checkForUpdates) model.updates().checkForUpdates();
  else if (id == ID::whatsNew) model.whatsNew().show();
  else if (id == ID::syncNow) model.sync().syncNow();
  else if (id == ID::otherMacs) model.sync().showWindow();
  else if (id == ID::importCleanShot) {
    // Without the other tool's preferences here, the settings section lets the person choose the file.
    if (CleanShotImporter::isInstalled(model.paths().home)) CleanShotImportWindow::showFound(model);
    else model.windows().showSettings(SettingsTab::general);
  }
  else if (id == ID::searchCaptures) CaptureSearchWindow::show(model.ai());
  else if (id == ID::explainError) task(model, [&model] { model.explainError(); });
  else if (id == ID::quit) model.quit();
  else if (id == ID::deleteLastCapture) model.deleteLast().deleteLast();
  else if (id == ID::pasteAsMarkdown) model.smartPaste().pasteAsMarkdown();
  else if (id == ID::keyboardShortcuts) model.shortcutSheet().showPinned();
  else if (id == ID::pixelRuler) task(model, [&model] { model.measure().showPixelRuler(); });
  else if (id == ID::pickColor) task(model, [&model] { model.measure().pickColor(std::nullopt); });
  else if (id == ID::pickColorHex) task(model, [&model] { model.measure().pickColor(ColorFormat::hex); });
  else if (id == ID::pickColorRGB) task(model, [&model] { model.measure().pickColor(ColorFormat::rgb); });
  else if (id == ID::pickColorSwiftUI) task(model, [&model] { model.measure().pickColor(ColorFormat::swiftUI); });
  else if (id == ID::pickColorNSColor) task(model, [&model] { model.measure().pickColor(ColorFormat::nsColor); });
  else if (id == ID::pairBeforeAfter) task(model, [&model] { model.pairs().pairLastBeforeAndAfter(); });
  else if (id == ID::editClipboardImage) OpenImages::editClipboardImage(model);
  else if (id == ID::captureAreaIn3 || id == ID::captureAreaIn5 || id == ID::captureAreaIn10) {
    int seconds = id == ID::captureAreaIn3 ? 3 : id == ID::captureAreaIn5 ? 5 : 10;
    task(model, [&model, seconds] { model.captureArea(seconds); });
  } else if (const AppAction* row = ActionCatalog::action(id); row != nullptr && row->group == ActionGroup::app &&
                                                                 row->afterScreenshot) {
    CapturePreferences preferences = model.preferences();
    preferences.afterScreenshot = *row->afterScreenshot;
    model.setPreferences(preferences);
    AgentToast::show(QObject::tr("After a screenshot: %1")
                         .arg(QObject::tr(std::string(title(*row->afterScreenshot)).c_str())),
                     QStringLiteral("checkmark.circle"), 3.5);
  } else if (row != nullptr && row->input == ActionInput::nothing) {
    // A subject-free action whose feature is missing.
    beep(model);
  } else {
    return false;
  }
  return true;
}

// Compress to Size makes a video smaller. Save GIF's files are recordings
// in the history too, but an animated picture: the person is told why
// nothing happens, and nothing opens in its place.
void compressToSize(const std::filesystem::path& file, AppModel& model) {
  const std::string name = FilePath::lastComponent(file.string());
  if (NotchDrop::action(FilePath::extension(name)) != DroppedFileAction::compress) {
    QString why = QObject::tr("Compress to Size makes videos smaller, and %1 isn't a video.").arg(QString::fromStdString(name));
    if (Unicode::lowercased(FilePath::extension(name)) == "gif")
      why = QObject::tr("Compress to Size makes videos smaller, and %1 is a GIF. For a smaller GIF, pick a smaller GIF "
                        "size in Settings, Recording, and use Save GIF on the recording again.")
                .arg(QString::fromStdString(name));
    model.present(why.toStdString());
    return;
  }
  if (NotchHUDController* notch = model.palette().notch) notch->drops().handle(file);
  else beep(model);
}

void runOnFile(const ActionID& id, const CaptureItem& item, AppModel& model,
               const std::optional<Uuid>& destination = std::nullopt) {
  CommandPalette& palette = model.palette();
  if (id == ID::copy) model.copy(item);
  else if ((id == ID::sendToAgent || id == ID::sendToDestination) && item.kind == CaptureKind::screenshot) {
    SendToAgentService& agents = model.sendToAgent();
    agents.send(item.url, item.scale, {}, agents.redactionCanRun(), destination);
  }
  else if (id == ID::showInFinder) palette.desktop.reveal(item.url);
  else if (id == ID::edit && item.kind == CaptureKind::screenshot) model.edit(item);
  else if (id == ID::openRecording) palette.desktop.open(item.url);
  else if (id == ID::pin && item.kind == CaptureKind::screenshot) model.pin(item);
  else if (id == ID::beautify && item.kind == CaptureKind::screenshot) BeautifyEntries::beautify(item.url, model.beautify());
  else if (id == ID::askAI && item.kind == CaptureKind::screenshot) model.ai().askAI(item.url);
  else if (id == ID::compress && item.kind == CaptureKind::recording) compressToSize(item.url, model);
  else if (id == ID::saveGIF && item.kind == CaptureKind::recording)
    model.recording().saveGIF(item.url, model.preferences().recording.gifPreset);
  else if (id == ID::trimRecording && item.kind == CaptureKind::recording) model.recording().trimRecording(item.url);
  else if (id == ID::exportRecording && item.kind == CaptureKind::recording) model.recording().exportRecording(item.url);
  else if (id == ID::reproSteps && item.kind == CaptureKind::recording) model.recording().repro().show(item.url);
  else if (id == ID::copyText && item.kind == CaptureKind::screenshot) model.ai().copyText(item.url);
  else if (id == ID::translate && item.kind == CaptureKind::screenshot) model.ai().translate(item.url);
  else if (id == ID::copyTranscript && item.kind == CaptureKind::recording) model.ai().copyTranscript(item.url);
  else beep(model);
}

void runInEditor(const ActionID& id, EditorWindowController& controller, AppModel& model,
                 const std::optional<Uuid>& destination) {
  EditorSession& session = controller.session();
  if (id == ID::copy) controller.perform(EditorCommand::copy);
  else if (id == ID::sendToAgent || id == ID::sendToDestination) session.sendToAgent(destination);
  else if (id == ID::copyInstructions) session.copyInstructions(false);
  else if (id == ID::copyInstructionsJSON) session.copyInstructions(true);
  else if (id == ID::copyAndClose) controller.perform(EditorCommand::copyAndClose);
  else if (id == ID::save) controller.perform(EditorCommand::save);
  else if (id == ID::saveAs) {
    controller.canvas().commitTextEditing();
    controller.perform(EditorCommand::saveAs);
  } else if (id == ID::showInFinder) {
    if (session.fileURL()) model.palette().desktop.reveal(*session.fileURL());
    else beep(model);
  } else if (id == ID::pin) controller.perform(EditorCommand::pin);
  else if (id == ID::beautify) BeautifyEntries::beautify(session, model.beautify());
  else if (id == ID::copyText) session.copyText();
  else if (id == ID::translate) session.translate();
  else if (id == ID::hideSensitiveInfo) session.hideSensitiveInfo();
  else if (id == ID::askAI) session.askAI();
  else if (id == ID::close) {
    controller.canvas().commitTextEditing();
    if (controller.window() != nullptr) controller.perform(EditorCommand::close);
  } else if (id == ID::undo) controller.perform(EditorCommand::undo);
  else if (id == ID::redo) controller.perform(EditorCommand::redo);
  else beep(model);
}

// A history entry as the capture the file actions work on.
CaptureItem itemOf(const HistoryEntry& entry) {
  CaptureItem item;
  item.id = Uuid::random();
  item.url = entry.path;
  item.kind = entry.kind;
  item.isSaved = true;
  item.pixelSize = Size{double(entry.pixelWidth), double(entry.pixelHeight)};
  if (entry.kind == CaptureKind::screenshot) {
    QImage image(QString::fromStdString(entry.path));
    if (!image.isNull()) item.scale = BackingScale::of(image);
  }
  return item;
}

}  // namespace

void run(const ActionID& id, const std::optional<Uuid>& destination, const PaletteTarget& target, AppModel& model) {
  if (runWithoutSubject(id, model)) return;
  // Whatever the subject, a feature this build lacks runs nothing.
  if (ActionsInThisBuild::missing(id)) return beep(model);
  switch (target.kind) {
    case PaletteTarget::Kind::editor:
      if (target.editor) runInEditor(id, *target.editor, model, destination);
      else beep(model);
      return;
    case PaletteTarget::Kind::entry:
      if (target.entry) runOnFile(id, itemOf(*target.entry), model, destination);
      else beep(model);
      return;
    case PaletteTarget::Kind::card: {
      QuickAccessController* cards = model.palette().quickAccess;
      if (cards != nullptr && cards->perform(id, target.item->id, destination)) return;
      // The card may have been saved, and moved, since the subject was made.
      std::optional<CaptureItem> current = cards != nullptr ? cards->item(target.item->id) : std::nullopt;
      runOnFile(id, current.value_or(*target.item), model, destination);
      return;
    }
  }
}

bool runIfEnabled(const ActionID& id, const PaletteTarget& target, AppModel& model) {
  const AppAction* row = ActionCatalog::action(id);
  if (row == nullptr) return false;
  ActionAvailability availability =
      ActionsInThisBuild::availability(*row, model.actionContext(target), model.preferences().actions, &model);
  if (!availability.isEnabled()) {
    beep(model);
    return false;
  }
  run(id, std::nullopt, target, model);
  return true;
}

}  // namespace pictrove::ActionRunner
