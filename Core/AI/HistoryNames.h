#pragma once
// The file names of a capture history laid end to end, lowered, so that a
// word no indexed capture holds is looked for in all of them at once: the
// first search after a start reads one block instead of every entry.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Core/History/HistoryEntry.h"

namespace pictrove {

class HistoryNames {
 public:
  explicit HistoryNames(const std::vector<HistoryEntry>& history);

  // The places in the history, in order, of the entries whose file name may
  // hold `word`, a folded word: those whose name holds it in either case,
  // and those with a name beyond ASCII, which may fold into it. Every place
  // for a word beyond ASCII.
  std::vector<std::uint32_t> mayHold(std::string_view word) const;

 private:
  std::size_t count_ = 0;
  // The ASCII names, lowered, each followed by a line break; where each
  // begins, and its entry's place.
  std::string names_;
  std::vector<std::uint32_t> starts_;
  std::vector<std::uint32_t> places_;
  // The places of names beyond ASCII.
  std::vector<std::uint32_t> beyondAscii_;
};

}  // namespace pictrove
