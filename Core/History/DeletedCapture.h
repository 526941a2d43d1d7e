#pragma once
#include <vector>

#include "Core/Base/Date.h"
#include "Core/History/HistoryEntry.h"
#include "Core/History/TrashMove.h"

namespace pictrove {

// A capture Delete Last Capture removed, with its files' moves in move order
// and the moment after which it can no longer be put back.
struct DeletedCapture {
  HistoryEntry entry;
  std::vector<TrashMove> moves;
  Date deadline;

  friend bool operator==(const DeletedCapture&, const DeletedCapture&) = default;
};

}  // namespace pictrove
