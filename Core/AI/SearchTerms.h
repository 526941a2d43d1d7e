#pragma once
// The file kept beside the search index file with every folded word of the
// index, sorted, one a line: small enough to open at once, while the index
// itself takes a while to read. A word none of them holds is found in no
// indexed capture, so a search for it is answered from the captures' file
// names without waiting for the index.
//
// The file names the index file it was made from by its size, inode and
// time of change, which every atomic save gives anew, and by the hash of its
// bytes, which a load checks; and the folding rules it was made by. One cut
// short, damaged, of another layout or made from another index file is not
// used.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/AI/CaptureSearchIndex.h"
#include "Core/AI/HistoryNames.h"
#include "Core/AI/SearchHit.h"
#include "Core/Base/MappedFile.h"
#include "Core/History/HistoryEntry.h"

namespace pictrove {

class SearchTerms {
 public:
  // Far above the distinct words of the largest history.
  static constexpr std::size_t largestFile = std::size_t(256) << 20;

  // The index file as it lies now.
  struct Origin {
    std::uint64_t size = 0;
    std::uint64_t inode = 0;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    friend bool operator==(const Origin&, const Origin&) = default;
  };
  // None when there is no regular file at `indexFile`.
  static std::optional<Origin> originOf(const std::filesystem::path& indexFile);

  // "SearchIndex.terms" beside "SearchIndex.json".
  static std::filesystem::path beside(const std::filesystem::path& indexFile);

  // The file's bytes for the words of `index` made from the index file at
  // `origin`, whose bytes have the ContentHash `content`.
  static std::string framed(const CaptureSearchIndex& index, const Origin& origin, std::uint64_t content);
  // The words of a terms file when it is whole and was made from `origin`
  // by these rules; none otherwise.
  static std::optional<std::string_view> words(std::string_view file, const Origin& origin);

  // The terms beside `indexFile` when they fit it as it is now.
  static std::optional<SearchTerms> open(const std::filesystem::path& indexFile);
  // Over words laid out as the file holds them, kept elsewhere.
  explicit SearchTerms(std::string_view words) : words_(words) {}

  // The ContentHash of the index file's bytes they were made from: a load,
  // which reads them all, tells a file written over in place within the
  // same tick of the clock, at the same size.
  std::uint64_t madeFrom() const { return madeFrom_; }

  // Whether some word holds `foldedWord`, anywhere in it.
  bool holds(std::string_view foldedWord) const;
  // What `CaptureSearchIndex::search` answers for `query` among `history`
  // with the index these words were made from, when that needs no more of
  // the index than these words: a query without letters or numbers, or one
  // with a word that no word holds. None otherwise.
  std::optional<std::vector<SearchHit>> answer(std::string_view query, const std::vector<HistoryEntry>& history,
                                               std::size_t excerpts = CaptureSearchIndex::everyHit) const;
  // The same, with the history's file names laid out beforehand.
  std::optional<std::vector<SearchHit>> answer(std::string_view query, const std::vector<HistoryEntry>& history,
                                               const HistoryNames& names,
                                               std::size_t excerpts = CaptureSearchIndex::everyHit) const;

 private:
  // The first word of the folded query that no word holds; none when each
  // is held; empty for a query without words.
  std::optional<std::string> missingWord(const std::string& folded) const;

  std::shared_ptr<const MappedFile> file_;
  std::string_view words_;
  std::uint64_t madeFrom_ = 0;
};

}  // namespace pictrove
