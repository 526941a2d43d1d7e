/*
 * Builds one block of lowered ASCII names up front, then answers each word with a forward scan of
 * it. Names beyond ASCII stay out of the block and are returned for every word, so results are
 * candidates only. Places refer to the history as it was ordered at construction.
 */
#include "Core/AI/HistoryNames.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace pictrove {

HistoryNames::HistoryNames(const std::vector<HistoryEntry>& history) : count_(history.size()) {
  starts_.reserve(history.size());
  places_.reserve(history.size());
  for (std::uint32_t at = 0; at < history.size(); ++at) {
    const std::string& path = history[at].path;
    // Without a slash, rfind gives npos, and adding 1 wraps to 0: the whole path.
    const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
      beyondAscii_.push_back(at);
      continue;
    }
    starts_.push_back(static_cast<std::uint32_t>(names_.size()));
    places_.push_back(at);
    for (char c : name) names_ += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    names_ += '\n';
  }
}

std::vector<std::uint32_t> HistoryNames::mayHold(std::string_view word) const {
  std::vector<std::uint32_t> places;
  if (word.empty() || std::any_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    places.resize(count_);
    for (std::uint32_t at = 0; at < count_; ++at) places[at] = at;
    return places;
  }
  std::vector<std::uint32_t> found;
  // A folded word holds no line break: each match lies inside one name.
  for (const char* from = names_.data(), *end = names_.data() + names_.size();;) {
    const void* hit = ::memmem(from, std::size_t(end - from), word.data(), word.size());
    if (!hit) break;
    const auto offset = static_cast<std::uint32_t>(static_cast<const char*>(hit) - names_.data());
    // The last start not past the match: with starts 0 and 6, offset 7 gives name 1. places_ then
    // maps it back, as skipped names shift the numbering.
    const std::size_t name = std::size_t(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin()) - 1;
    found.push_back(places_[name]);
    // On to the next name.
    const std::size_t next = name + 1 < starts_.size() ? starts_[name + 1] : names_.size();
    from = names_.data() + next;
  }
  // Both lists ascend and share no place, so the merge stays ordered without duplicates.
  std::merge(found.begin(), found.end(), beyondAscii_.begin(), beyondAscii_.end(), std::back_inserter(places));
  return places;
}

}  // namespace pictrove
