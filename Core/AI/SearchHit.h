#pragma once
#include <optional>
#include <string>

#include "Core/History/HistoryEntry.h"

namespace pictrove {

// One history entry that matched a search.
struct SearchHit {
  HistoryEntry entry;
  int score = 0;
  // An excerpt of the recognised text around a query word.
  std::optional<std::string> snippet;

  friend bool operator==(const SearchHit&, const SearchHit&) = default;
};

}  // namespace pictrove
