#pragma once
// Delete Last Capture: the newest capture's files go to the Trash and its
// entry leaves History, with an Undo note for five seconds.
#include <functional>
#include <vector>

#include <QObject>
#include <QTimer>

#include "Core/History/DeleteUndo.h"

namespace pictrove {

class AppModel;

class DeleteLastController final : public QObject {
  Q_OBJECT

 public:
  explicit DeleteLastController(AppModel& model);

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

  AppModel& model_;
  DeleteUndo undo_;
  QTimer expiry_;
};

}  // namespace pictrove
