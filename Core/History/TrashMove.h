#pragma once
#include <string>

namespace pictrove {

// One file moved to the Trash: where it was and where the Trash put it.
struct TrashMove {
  std::string original;
  std::string trashed;

  friend bool operator==(const TrashMove&, const TrashMove&) = default;
};

}  // namespace pictrove
