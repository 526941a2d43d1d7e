#pragma once
// The rules a capture search scores and orders its hits by, shared by the
// index held in memory and the one read from its files.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/History/HistoryEntry.h"

namespace pictrove::SearchScoring {

// The folded words of a query, in order.
std::vector<std::string> queryWords(std::string_view query);

// A word's score in a folded text: `atStart` when some occurrence begins a
// word, `inside` when it occurs only inside words, 0 when it doesn't occur.
int wordScore(std::string_view text, std::string_view word, int atStart, int inside);

// The text a capture's name words come from: its file name without the
// extension, a space, and its smart name.
std::string nameSource(const std::string& path, const std::optional<std::string>& smartName);

// The score of a capture by its folded name alone (a capture the index
// doesn't hold); none when a word is missing from it.
std::optional<int> nameOnlyScore(std::string_view name, const std::vector<std::string>& words,
                                 std::string_view phrase);

// Whether `word`, lower-case ASCII, may stand in the file name of `path`:
// false only when it surely doesn't.
bool mayName(const std::string& path, const std::string& word);

// A hit before it is made: its score, its place in the history and where
// its text lies (the caller's own number).
struct Found {
  int score;
  std::uint32_t position;
  std::uint32_t source;
};
// Best first, newest first among equals, then in the history's order. Each
// place in the history is found once at most.
void order(std::vector<Found>& found, const std::vector<HistoryEntry>& entries);

}  // namespace pictrove::SearchScoring
