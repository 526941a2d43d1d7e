#include "App/DeleteLast/DeleteLastController.h"

#include <QApplication>
#include <QPointer>

#include "App/AI/AIController.h"
#include "App/DeleteLast/UndoNote.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/Palette/CommandPalette.h"
#include "App/QuickAccess/QuickAccessController.h"
#include "App/History/HistoryService.h"
#include "App/Shell/AppModel.h"
#include "Core/Base/FilePath.h"
#include "Core/History/DeleteLastCapture.h"
#include "Platform/Trash.h"

namespace pictrove {

namespace {

bool fileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

void toast(const std::string& text, const char* symbol, double seconds) {
  AgentToast::show(QString::fromStdString(text), QString::fromLatin1(symbol), seconds);
}

}  // namespace

DeleteLastController::DeleteLastController(AppModel& model) : model_(model) {
  // A little after the note goes, so an Undo clicked as it hides still counts.
  expiry_.setSingleShot(true);
  expiry_.setInterval(5100);
  connect(&expiry_, &QTimer::timeout, this, [this] { undo_.expire(model_.now()); });
}

void DeleteLastController::beep() {
  if (model_.palette().desktop.beep) model_.palette().desktop.beep();
  else QApplication::beep();
}

std::vector<std::string> DeleteLastController::appFolders() const {
  const CapturePreferences& preferences = model_.preferences();
  std::vector<std::string> folders{preferences.saveFolder(model_.paths().saveFolders).string(),
                                   preferences.saveFolder(model_.paths().saveFolders, CaptureKind::recording).string()};
  for (const auto& held : model_.paths().holdingFolders()) folders.push_back(held.string());
  folders.push_back(model_.paths().historyFolder().string());
  return folders;
}

void DeleteLastController::deleteLast() {
  model_.historyService().pruneHistory();
  if (model_.history().entries.empty()) {
    beep();
    toast(std::string(DeleteLastCapture::nothingNote), "trash", 3.5);
    return;
  }
  HistoryEntry entry = model_.history().entries.front();
  std::vector<std::string> files = DeleteLastCapture::files(entry, appFolders(), fileExists);

  std::vector<TrashMove> moves;
  for (const std::string& file : files) {
    std::error_code error;
    std::optional<std::filesystem::path> trashed = model_.trash().moveToTrash(file, error);
    if (error) {
      std::vector<std::string> ignored;
      putBack(moves, entry, ignored);
      model_.present("Pictrove couldn't move " + FilePath::lastComponent(file) + " to the Trash: " +
                     error.message() + ".");
      return;
    }
    // Without its place in the Trash the file can't come back; it still went.
    if (trashed) moves.push_back(TrashMove{file, trashed->string()});
  }

  model_.forgetDeletedCapture(entry);
  undo_.deleted(entry, moves, model_.now());
  // A capture kept outside our folders stays where it is: say so.
  bool fileStays = fileExists(entry.path) && std::find(files.begin(), files.end(), entry.path) == files.end();
  std::string note = fileStays ? DeleteLastCapture::removedNote(
                                     entry, FilePath::abbreviatingHome(FilePath::folder(entry.path),
                                                                       model_.paths().home.string()))
                               : DeleteLastCapture::deletedNote(entry);
  QPointer<DeleteLastController> self(this);
  UndoNote::show(QString::fromStdString(note), DeleteLastCapture::undoSeconds, [self] {
    if (self) self->undoDelete();
  });
  expiry_.start();
}

void DeleteLastController::undoDelete() {
  UndoNote::hide();
  std::optional<DeletedCapture> pending = undo_.undo(model_.now());
  if (!pending) {
    beep();
    return;
  }
  expiry_.stop();
  std::vector<std::string> left;
  HistoryEntry entry = putBack(pending->moves, pending->entry, left);
  model_.restoreDeletedCapture(entry);
  if (left.empty()) {
    toast(std::string(DeleteLastCapture::restoredNote), "arrow.uturn.backward", 2);
    return;
  }
  beep();
  std::string text;
  for (const std::string& name : left) text += (text.empty() ? "" : " ") + DeleteLastCapture::leftInTrashNote(name);
  toast(text, "exclamationmark.triangle", 5);
}

HistoryEntry DeleteLastController::putBack(const std::vector<TrashMove>& moves, HistoryEntry entry,
                                           std::vector<std::string>& left) {
  for (const TrashMove& move : moves) {
    std::string destination = DeleteLastCapture::restorePath(move.original, fileExists);
    if (model_.trash().putBack(move.trashed, destination)) {
      left.push_back(FilePath::lastComponent(move.original));
      continue;
    }
    if (entry.path == move.original) entry.path = destination;
    if (entry.copyPath == move.original) entry.copyPath = destination;
  }
  return entry;
}

DeleteLastController& AppModel::deleteLast() {
  if (!deleteLast_) deleteLast_ = std::make_unique<DeleteLastController>(*this);
  return *deleteLast_;
}

void AppModel::forgetDeletedCapture(const HistoryEntry& entry) {
  historyService_->forgetDeleted(entry);
  if (auto* cards = dynamic_cast<QuickAccessController*>(quickAccess)) cards->dismiss(entry.id);
}

void AppModel::restoreDeletedCapture(const HistoryEntry& entry) { historyService_->restoreDeleted(entry); }

}  // namespace pictrove
