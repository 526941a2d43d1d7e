#pragma once
#include <string>

namespace pictrove {

// An entry whose missing file was replaced by its history copy: the path it
// had and the copy's path it has now.
struct HistoryMove {
  std::string oldPath;
  std::string newPath;

  friend bool operator==(const HistoryMove&, const HistoryMove&) = default;
};

}  // namespace pictrove
