#pragma once
// Delete Last Capture: the newest capture's files go to the Trash and its
// entry leaves History, with an Undo note for five seconds.
#include <functional>
#include <vector>

#include <QObject>
#include <QTimer>

#include "App/Shell/AppPaths.h"
#include "Core/Base/Date.h"
#include "Core/Base/Uuid.h"
#include "Core/History/DeleteUndo.h"

namespace pictrove {

class AgentToast;
class AppState;
class CaptureService;
class HistoryService;
class Trash;
struct ShellWindows;

class DeleteLastController final : public QObject {
  Q_OBJECT

 public:
  // What lies beyond the deletion; each must be set.
  struct Hooks {
    std::function<Date()> now;
    // Says there was nothing to delete or undo.
    std::function<void()> beep;
  };

  // The settings and `paths` name our folders; `history` forgets and brings
  // back the entry; `capture` says why a file couldn't go to `trash`; `toast`
  // tells what was done; the Quick Access card of a deleted capture, among
  // `windows`' cards, goes with it.
  DeleteLastController(const AppState& state, AppPaths paths, HistoryService& history, CaptureService& capture,
                       Trash& trash, AgentToast& toast, const ShellWindows& windows, Hooks hooks);

  void deleteLast();
  void undoDelete();

  // The deletion Undo can still bring back (for tests).
  const DeleteUndo& undo() const { return undo_; }

 private:
  // Moves each file back to its old place, or the next free name there; the
  // entry with the paths that came back, and the names of the files that didn't.
  HistoryEntry putBack(const std::vector<TrashMove>& moves, HistoryEntry entry, std::vector<std::string>& left);
  std::vector<std::string> appFolders() const;
  void beep();

  const AppState& state_;
  AppPaths paths_;
  HistoryService& history_;
  CaptureService& capture_;
  Trash& trash_;
  AgentToast& toast_;
  const ShellWindows& windows_;
  Hooks hooks_;
  DeleteUndo undo_;
  QTimer expiry_;
};

}  // namespace pictrove
