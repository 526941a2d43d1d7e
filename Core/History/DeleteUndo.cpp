/*
 * Holds a single deletion with a deadline set when it is recorded; the caller supplies the time
 * for each step.
 */
#include "Core/History/DeleteUndo.h"

#include "Core/History/DeleteLastCapture.h"

namespace pictrove {

void DeleteUndo::deleted(HistoryEntry entry, std::vector<TrashMove> moves, Date now) {
  pending = DeletedCapture{std::move(entry), std::move(moves), now.adding(DeleteLastCapture::undoSeconds)};
}

std::optional<DeletedCapture> DeleteUndo::undo(Date now) {
  std::optional<DeletedCapture> result;
  if (pending && now <= pending->deadline) result = std::move(pending);
  // A moved-from optional still holds a value, so this reset keeps a second undo from returning
  // it.
  pending.reset();
  return result;
}

void DeleteUndo::expire(Date now) {
  if (pending && now > pending->deadline) pending.reset();
}

}  // namespace pictrove
