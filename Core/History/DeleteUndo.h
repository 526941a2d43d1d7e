#pragma once
#include <optional>
#include <vector>

#include "Core/History/DeletedCapture.h"

namespace pictrove {

// The one deletion that can still be undone; a newer one replaces it.
struct DeleteUndo {
  std::optional<DeletedCapture> pending;

  // Records a deletion that can be undone until `now` plus the undo time.
  void deleted(HistoryEntry entry, std::vector<TrashMove> moves, Date now);
  // The pending deletion when `now` is not past its deadline; nothing is
  // pending afterwards either way.
  std::optional<DeletedCapture> undo(Date now);
  // Drops the pending deletion once `now` is past its deadline.
  void expire(Date now);

  friend bool operator==(const DeleteUndo&, const DeleteUndo&) = default;
};

}  // namespace pictrove
