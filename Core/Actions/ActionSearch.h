#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Actions/PaletteItem.h"

namespace pictrove::ActionSearch {

// The rows that match `query`: a row whose title the query is, then those
// it begins; within each, enabled rows first, then by total score (match
// plus the bonus of recently run rows), ties in input order.
// `recents` are row identities, newest first.
std::vector<PaletteItem> rank(const std::vector<PaletteItem>& items, std::string_view query,
                              const std::vector<std::string>& recents);

// 0 for a query without words; otherwise the score of its words.
std::optional<double> score(std::string_view query, std::string_view title, const std::vector<std::string>& keywords);

// The summed best match of every folded query word in the title or one
// keyword, less 0.02 per title character; nullopt when a word matches
// nowhere.
std::optional<double> score(const std::vector<std::string>& words, std::string_view title,
                            const std::vector<std::string>& keywords);

// The best placement of the characters of `word`, in order, in `text`;
// both already folded. Word starts and runs of adjacent characters score
// high, gaps cost.
std::optional<double> match(std::string_view word, std::string_view text);

// Case, diacritics and width folded, then blanks trimmed.
std::string folded(std::string_view text);

// The folded query split at spaces, empty pieces dropped.
std::vector<std::string> queryWords(std::string_view query);

}  // namespace pictrove::ActionSearch
