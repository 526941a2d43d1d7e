#pragma once
// The file kept beside the search index file with the index's folded words,
// so that a start reads them instead of folding every text again. It names
// the index file it was made from by size and hash, and the folding rules
// (this layout, the Unicode data) it was made by; a file that names another,
// or is cut short or damaged, is not used and is made again.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pictrove::SearchWordsFile {

// The index file's bytes the words were folded from.
struct Origin {
  std::uint64_t size = 0;
  std::uint64_t hash = 0;
  friend bool operator==(const Origin&, const Origin&) = default;
};

Origin originOf(std::string_view indexFileBytes);

// The versions of ICU and of its Unicode data, which the folding follows: a
// file of folded words made under others is made again.
std::array<char, 8> unicodeStamp();

// "SearchIndex.words" beside "SearchIndex.json".
std::filesystem::path beside(const std::filesystem::path& indexFile);

std::string framed(std::string_view words, Origin origin);
// The words of `file` when it is whole and was made from `origin` by these
// rules; none otherwise.
std::optional<std::string_view> words(std::string_view file, Origin origin);

}  // namespace pictrove::SearchWordsFile
