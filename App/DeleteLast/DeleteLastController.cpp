/*
 * Moves the newest history entry's files to the Trash, drops the entry from History and offers
 * Undo. deleteLast records the moves in undo_; undoDelete takes them from there, runs putBack over
 * them and restores the entry. putBack also rolls back a half-done deletion when a later file
 * can't be moved. The entry is forgotten only after the file moves, so a failed move leaves it in
 * History.
 */
#include "App/DeleteLast/DeleteLastController.h"

#include <QPointer>

#include "App/Capture/CaptureService.h"
#include "App/DeleteLast/UndoNote.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/History/HistoryService.h"
#include "App/QuickAccess/QuickAccessController.h"
#include "App/Shell/AppState.h"
#include "App/Shell/ShellWindows.h"
#include "Core/Base/FilePath.h"
#include "Core/History/DeleteLastCapture.h"
#include "Platform/Trash.h"

namespace pictrove {

namespace {

// Looks at the path itself without following a link, so a broken link still counts as present. An
// error while looking counts as absent.
bool fileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

void toast(AgentToast& notice, const std::string& text, const char* symbol, double seconds) {
  notice.show(QString::fromStdString(text), QString::fromLatin1(symbol), seconds);
}

}  // namespace

DeleteLastController::DeleteLastController(const AppState& state, AppPaths paths, HistoryService& history,
                                           CaptureService& capture, Trash& trash, AgentToast& toast,
                                           const ShellWindows& windows, Hooks hooks)
    : state_(state),
      paths_(std::move(paths)),
      history_(history),
      capture_(capture),
      trash_(trash),
      toast_(toast),
      windows_(windows),
      hooks_(std::move(hooks)) {
  // A little after the note goes, so an Undo clicked as it hides still counts.
  expiry_.setSingleShot(true);
  // In milliseconds: a tenth of a second beyond the five seconds of the note.
  expiry_.setInterval(5100);
  connect(&expiry_, &QTimer::timeout, this, [this] { undo_.expire(hooks_.now()); });
}

void DeleteLastController::beep() {
  hooks_.beep();
}

// The folders the app itself writes to: the save folders for screenshots and recordings, the
// holding folders and the history folder. deleteLast passes them to DeleteLastCapture::files,
// which picks the files to move.
std::vector<std::string> DeleteLastController::appFolders() const {
  const CapturePreferences& preferences = state_.preferences();
  std::vector<std::string> folders{preferences.saveFolder(paths_.saveFolders).string(),
                                   preferences.saveFolder(paths_.saveFolders, CaptureKind::recording).string()};
  for (const auto& held : paths_.holdingFolders()) folders.push_back(held.string());
  folders.push_back(paths_.historyFolder().string());
  return folders;
}

void DeleteLastController::deleteLast() {
  // Pruned first, so that the empty test and front() below see the same, current list.
  history_.pruneHistory();
  if (history_.history().entries.empty()) {
    beep();
    toast(toast_, std::string(DeleteLastCapture::nothingNote), "trash", 3.5);
    return;
  }
  // A copy, not a reference: the entry is still needed after forgetDeleted has taken it out of the
  // list.
  HistoryEntry entry = history_.history().entries.front();
  std::vector<std::string> files = DeleteLastCapture::files(entry, appFolders(), fileExists);

  // Grows as files move, so at a failure it holds just those that already went and must come back.
  std::vector<TrashMove> moves;
  // Only the capture and its History copy: a recording's repro steps and
  // captions beside it stay where they are.
  for (const std::string& file : files) {
    std::error_code error;
    std::optional<std::filesystem::path> trashed = trash_.moveToTrash(file, error);
    if (error) {
      // Names of files that couldn't be put back are dropped here; the message below tells only of
      // the file that failed.
      std::vector<std::string> ignored;
      putBack(moves, entry, ignored);
      capture_.present("Pictrove couldn't move " + FilePath::lastComponent(file) + " to the Trash: " +
                       error.message() + ".");
      return;
    }
    // Without its place in the Trash the file can't come back; it still went.
    if (trashed) moves.push_back(TrashMove{file, trashed->string()});
  }

  history_.forgetDeleted(entry);
  // There may be no card controller, in which case there is no card to dismiss.
  if (QuickAccessController* cards = windows_.cards) cards->dismiss(entry.id);
  undo_.deleted(entry, moves, hooks_.now());
  // A capture kept outside our folders stays where it is: say so.
  bool fileStays = fileExists(entry.path) && std::find(files.begin(), files.end(), entry.path) == files.end();
  std::string note = fileStays ? DeleteLastCapture::removedNote(
                                     entry, FilePath::abbreviatingHome(FilePath::folder(entry.path),
                                                                       paths_.home.string()))
                               : DeleteLastCapture::deletedNote(entry);
  // The note can outlive this controller; its Undo then does nothing.
  QPointer<DeleteLastController> self(this);
  auto undo = [self] {
    if (self) self->undoDelete();
  };
  // Where the desktop would put a note of ours in the middle of the screen,
  // its own notification offers Undo instead.
  if (toast_.throughDesktopNow())
    toast_.show(QString::fromStdString(note), QStringLiteral("trash"), DeleteLastCapture::undoSeconds,
                {QObject::tr("Undo"), undo});
  else UndoNote::show(QString::fromStdString(note), DeleteLastCapture::undoSeconds, undo);
  // Starting a running timer sets it back to the full interval, so a second deletion gets its
  // whole time for Undo.
  expiry_.start();
}

// Hides the note first, so it goes even when there is nothing left to undo. Without a pending
// deletion it only beeps; otherwise the entry returns to History even if some of its files stay in
// the Trash.
void DeleteLastController::undoDelete() {
  UndoNote::hide();
  std::optional<DeletedCapture> pending = undo_.undo(hooks_.now());
  if (!pending) {
    beep();
    return;
  }
  // The pending deletion has been taken, so there is nothing left to expire.
  expiry_.stop();
  std::vector<std::string> left;
  HistoryEntry entry = putBack(pending->moves, pending->entry, left);
  history_.restoreDeleted(entry);
  if (left.empty()) {
    toast(toast_, std::string(DeleteLastCapture::restoredNote), "arrow.uturn.backward", 2);
    return;
  }
  beep();
  std::string text;
  // One sentence for each file left behind, joined by spaces into a single notice.
  for (const std::string& name : left) text += (text.empty() ? "" : " ") + DeleteLastCapture::leftInTrashNote(name);
  toast(toast_, text, "exclamationmark.triangle", 5);
}

// Works on its own copy of the entry and returns it with updated paths. Files that fail are added
// to left by name, and the loop goes on with the rest.
HistoryEntry DeleteLastController::putBack(const std::vector<TrashMove>& moves, HistoryEntry entry,
                                           std::vector<std::string>& left) {
  for (const TrashMove& move : moves) {
    std::string destination = DeleteLastCapture::restorePath(move.original, fileExists);
    // A true result means failure: the file stays in the Trash and the entry keeps its old path.
    if (trash_.putBack(move.trashed, destination)) {
      left.push_back(FilePath::lastComponent(move.original));
      continue;
    }
    // The destination can differ from the original when that name has been taken since, so the
    // entry must follow it. Both paths are tested, as a move may concern the capture or its
    // History copy.
    if (entry.path == move.original) entry.path = destination;
    if (entry.copyPath == move.original) entry.copyPath = destination;
  }
  return entry;
}

}  // namespace pictrove
