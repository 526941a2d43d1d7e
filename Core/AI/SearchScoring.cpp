#include "Core/AI/SearchScoring.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "Core/AI/WordFolding.h"

namespace pictrove::SearchScoring {

// 0 when absent, `atStart` when some occurrence begins a word, else `inside`.
int wordScore(std::string_view text, std::string_view word, int atStart, int inside) {
  std::size_t position = text.find(word);
  if (position == std::string_view::npos) return 0;
  while (position != std::string_view::npos) {
    if (position == 0 || text[position - 1] == ' ') return atStart;
    position = text.find(word, position + word.size());
  }
  return inside;
}

std::string nameSource(const std::string& path, const std::optional<std::string>& smartName) {
  std::string name = std::filesystem::path(path).filename().stem().string();
  name += ' ';
  if (smartName) name += *smartName;
  return name;
}

// The score of a capture the index doesn't hold, by its folded file name
// alone; none when a word is missing from it.
std::optional<int> nameOnlyScore(std::string_view name, const std::vector<std::string>& words,
                                 std::string_view phrase) {
  int score = 0;
  for (const auto& word : words) {
    const int points = wordScore(name, word, 6, 3);
    if (points == 0) return std::nullopt;
    score += points;
  }
  if (words.size() >= 2 && name.find(phrase) != std::string_view::npos) score += 6;
  return score;
}

// The folded words of a query, collected as they are folded rather than
// joined and split again.
std::vector<std::string> queryWords(std::string_view query) {
  std::vector<std::string> words;
  WordFolding::eachWord(query, nullptr, [&](std::string_view word) { words.emplace_back(word); });
  return words;
}

// Whether `word`, lower-case ASCII, may stand in the file name of `path`:
// false only when it surely doesn't.
bool mayName(const std::string& path, const std::string& word) {
  const void* slash = ::memrchr(path.data(), '/', path.size());
  const std::string_view name =
      slash ? std::string_view(path).substr(std::size_t(static_cast<const char*>(slash) - path.data()) + 1) : path;
  // One pass tells most names apart: those beyond ASCII may fold into the
  // word, and one without its first letter in either case can't hold it.
  // The first search after a start reads every name of a long history this
  // way: eight bytes at a time where the first letter is a folded one.
  const char first = word.empty() ? 0 : word.front();
  bool holdsFirst = word.empty();
  std::size_t at = 0;
  if (first & 0x20) {
    constexpr std::uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
    const std::uint64_t wanted = ones * static_cast<unsigned char>(first);
    for (; at + 8 <= name.size(); at += 8) {
      std::uint64_t bytes;
      std::memcpy(&bytes, name.data() + at, 8);
      if (bytes & highs) return true;
      // A zero byte where a byte, its 0x20 bit set, is the first letter.
      const std::uint64_t differs = (bytes | (ones * 0x20)) ^ wanted;
      holdsFirst |= ((differs - ones) & ~differs & highs) != 0;
    }
  }
  for (char c : name.substr(at)) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
    holdsFirst |= c == first || (c | 0x20) == first;
  }
  if (!holdsFirst) return false;
  const auto lowered = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::search(name.begin(), name.end(), word.begin(), word.end(),
                     [&](char a, char b) { return lowered(a) == b; }) != name.end();
}

// Best first, newest first among equals, then in the history's order: in
// the history's order first, then by score into runs that keep it, and each
// run by date unless the history already has it newest first, as it mostly
// does.
void order(std::vector<Found>& found, const std::vector<HistoryEntry>& entries) {
  if (found.size() * 16 < entries.size()) {
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.position < b.position; });
  } else {
    std::vector<std::uint32_t> at(entries.size(), UINT32_MAX);
    for (std::uint32_t i = 0; i < found.size(); ++i) at[found[i].position] = i;
    std::vector<Found> inOrder;
    inOrder.reserve(found.size());
    for (std::uint32_t index : at)
      if (index != UINT32_MAX) inOrder.push_back(found[index]);
    found = std::move(inOrder);
  }
  int best = 0;
  for (const Found& item : found) best = std::max(best, item.score);
  std::vector<std::uint32_t> runStart(static_cast<std::size_t>(best) + 2, 0);
  for (const Found& item : found) ++runStart[static_cast<std::size_t>(best - item.score) + 1];
  for (std::size_t run = 1; run < runStart.size(); ++run) runStart[run] += runStart[run - 1];
  std::vector<Found> ordered(found.size());
  std::vector<std::uint32_t> next(runStart.begin(), runStart.end() - 1);
  for (const Found& item : found) ordered[next[static_cast<std::size_t>(best - item.score)]++] = item;
  const auto newer = [&](const Found& a, const Found& b) { return entries[a.position].date > entries[b.position].date; };
  for (std::size_t run = 0; run + 1 < runStart.size(); ++run) {
    const auto begin = ordered.begin() + runStart[run], end = ordered.begin() + runStart[run + 1];
    if (!std::is_sorted(begin, end, newer)) std::stable_sort(begin, end, newer);
  }
  found = std::move(ordered);
}

}  // namespace pictrove::SearchScoring
