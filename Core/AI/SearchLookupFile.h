#pragma once
// "SearchIndex.lookup", kept beside the search index file and made from it:
// its texts, each capture's folded words as numbers, and for each distinct
// word the captures whose name or text holds it, read in place a piece at a
// time, so that a search reads only what it needs and the index costs little
// memory however long the history.
//
// It names the index file it was made from by its size, device, inode and
// times of change, which every write of that file gives anew, and the rules
// it was made by (this layout, the Unicode data of the folding); one that
// names another file, or whose blocks don't check out, is not used. Every
// read is checked (CheckedFile), so one cut short or written over under a
// search is told as damaged, never trusted.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <atomic>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "Core/AI/WordMatches.h"
#include "Core/Base/CheckedFile.h"

namespace pictrove {

class SearchLookupFile {
 public:
  using Doc = std::uint32_t;
  using WordId = std::uint32_t;
  static constexpr Doc none = UINT32_MAX;
  static constexpr std::string_view magic = "PTRVLKUP";
  // Raised whenever the words are folded or laid out otherwise.
  static constexpr std::uint32_t layout = 1;

  // The index file as it lies now.
  struct Origin {
    std::uint64_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t modified = 0;  // nanoseconds
    std::int64_t changed = 0;   // nanoseconds
    friend bool operator==(const Origin&, const Origin&) = default;
  };
  // None when there is no regular file at `indexFile`.
  static std::optional<Origin> originOf(const std::filesystem::path& indexFile);
  // The same of an open file.
  static std::optional<Origin> originOf(int fd);

  // "SearchIndex.lookup" beside "SearchIndex.json".
  static std::filesystem::path beside(const std::filesystem::path& indexFile);

  // The pieces of the file, in the order they are written.
  enum Section : std::size_t { texts, tokens, postings, dictionary, wordBlocks, directory, keys, names, keyTable,
                               docTable, grams, sectionCount };
  struct Span {
    std::uint64_t at = 0;
    std::uint64_t length = 0;
  };
  // What the file's header holds.
  struct Header {
    Origin origin;
    std::uint64_t contentHash = 0;  // of the index file's bytes, 0 when not known
    std::uint32_t docs = 0;
    std::uint32_t words = 0;
    std::uint32_t slots = 0;
    Span sections[sectionCount];
  };
  static std::string headerBytes(const Header& header);
  static constexpr std::size_t wordsPerBlock = 16;
  // Where an entry's text and words lie in their sections, its name's words first.
  struct DocPlace {
    std::uint32_t textAt;
    std::uint32_t textLength;
    std::uint32_t wordsAt;
    std::uint32_t wordsLength;
    std::uint32_t nameLength;
  };
  static constexpr std::size_t docRecord = 20;
  static constexpr std::size_t wordRecord = 12;
  // Where a key is looked for in the table of `slots` places.
  static std::size_t slotOf(std::string_view key, std::uint32_t slots);
  // A bit, hashed, for each letter, pair of letters and run of three that
  // some word holds: a query word one of whose runs no word holds is found
  // nowhere, told without reading the words. Between the fewest bits and
  // the most, eight a word.
  static constexpr std::size_t fewestGramBits = std::size_t{1} << 16;
  static constexpr std::size_t mostGramBits = std::size_t{1} << 21;
  static std::size_t gramBitsFor(std::size_t words);
  // Calls `bit(place)` for each run of `word` the bits mark: all of them,
  // or only those of the longest length the word has, up to three.
  template <typename Bit>
  static void eachGram(std::string_view word, std::size_t bits, bool longestOnly, Bit&& bit);

  // The file beside `indexFile`, when it was made from that file as it lies
  // now by these rules and what it holds in memory checks out. None
  // otherwise; `error` tells when something there can't be opened or read.
  static std::shared_ptr<const SearchLookupFile> open(const std::filesystem::path& indexFile, std::error_code& error);
  // The file at `file`, made from the index file at `origin`.
  static std::shared_ptr<const SearchLookupFile> open(const std::filesystem::path& file, const Origin& origin,
                                                      std::error_code& error);

  const Header& header() const { return header_; }
  std::size_t docCount() const { return header_.docs; }
  std::size_t wordCount() const { return header_.words; }

  // Read into memory on first use, each table checked as it is read; a
  // table that doesn't check out reads as empty and marks the file damaged.
  // `preload` reads them all now, for questions that may read no file.
  bool preload() const;
  // Whether a read of the file failed: an answer read from it is not to be used.
  bool damaged() const { return damaged_.load(); }
  std::string_view key(Doc doc) const;
  Doc find(std::string_view key) const;
  std::optional<std::string_view> smartName(Doc doc) const;
  // The entry's "path", which a file written elsewhere may hold apart from its key.
  std::string_view path(Doc doc) const;
  std::size_t textLength(Doc doc) const;

  using Matches = WordMatches;

  // What a reader reads a search's pieces into, one reader a thread.
  class Reader {
   public:
    explicit Reader(const SearchLookupFile& file) : file_(file) {}
    const SearchLookupFile& file() const { return file_; }
    // False once a read failed: the file is damaged and no answer of it holds.
    bool good() const { return good_; }

    // Whether some word may hold `word`, a folded query word: false only
    // when none does.
    bool mayHold(std::string_view word);
    // The words holding `word`, a folded query word.
    Matches matches(std::string_view word);
    // The folded word `id`, empty after a failure.
    std::string word(WordId id);
    // Calls `visit(doc)` for each capture whose text (or name) holds one of
    // `ids`, each list in order of the captures, a capture once a list.
    template <typename Visit>
    void eachPosting(const std::vector<WordId>& ids, bool name, Visit&& visit);
    // The capture's folded words as numbers: its name's, then its text's.
    struct Words {
      std::string_view name;
      std::string_view text;
    };
    // Calls `visit(doc, words)` for each of `docs`, in ascending order,
    // read a few large pieces at a time.
    template <typename Visit>
    void eachWords(const std::vector<Doc>& docs, Visit&& visit);
    // The same with each capture's text.
    template <typename Visit>
    void eachText(const std::vector<Doc>& docs, Visit&& visit);
    std::optional<std::string_view> text(Doc doc);
    std::optional<Words> words(Doc doc);
    // The whole dictionary, each word followed by a space.
    std::optional<std::string_view> dictionary();

   private:
    struct Entry {
      std::uint32_t at;
      std::uint32_t textBytes;
      std::uint32_t nameBytes;
    };
    std::optional<std::vector<Entry>> entries(const std::vector<WordId>& ids);
    // The bytes [at, at + length) of a section.
    std::optional<std::string_view> read(Section section, std::uint64_t at, std::size_t length,
                                         CheckedFile::Buffer& buffer);
    // Calls `visit(item, bytes)` for each of `spans` (ascending, within
    // `section`), reading runs of them that lie close together at once.
    template <typename Visit>
    void eachSpan(Section section, const std::vector<Span>& spans, Visit&& visit);
    bool fail() {
      good_ = false;
      return file_.fail();
    }

    const SearchLookupFile& file_;
    bool good_ = true;
    CheckedFile::Buffer dictionaryBuffer_;
    std::optional<std::string_view> dictionary_;
    CheckedFile::Buffer buffer_;
    CheckedFile::Buffer wordsBuffer_;
    CheckedFile::Buffer pieces_;
    std::string scratch_;
  };

  // Reads whose next piece lies no further than this after the one before
  // are read at once.
  static constexpr std::size_t nearby = 64 * 1024;
  // The most read at once.
  static constexpr std::size_t piece = std::size_t(1) << 20;

 private:
  SearchLookupFile(CheckedFile file, Header header) : file_(std::move(file)), header_(header) {}
  // The word blocks, read when the file is opened.
  bool loadTables();
  // Each table, read on first use; false when it doesn't check out.
  bool keysRead() const;
  bool namesRead() const;
  bool placesRead() const;
  bool fail() const {
    damaged_.store(true);
    return false;
  }

  CheckedFile file_;
  Header header_;
  mutable std::atomic<bool> damaged_ = false;
  // The keys one after another and where each begins, and the table of
  // keys by their hash.
  mutable std::once_flag keysOnce_;
  mutable bool keysGood_ = false;
  mutable std::string keyBytes_;
  mutable std::vector<std::uint32_t> keyStarts_;
  mutable std::vector<std::uint32_t> slots_;
  // Each entry's names record, and where each begins.
  mutable std::once_flag namesOnce_;
  mutable bool namesGood_ = false;
  mutable std::string nameBytes_;
  mutable std::vector<std::uint32_t> nameStarts_;
  // Each entry's text and words in their sections.
  mutable std::once_flag placesOnce_;
  mutable bool placesGood_ = false;
  mutable std::vector<DocPlace> docs_;
  // Where every sixteenth word begins, read when the file is opened.
  std::vector<std::uint32_t> wordBlocks_;
};

namespace SearchLookupCodes {

// Writes `value` in 7-bit groups, low group first, the high bit set on all
// but the last byte.
inline void put(std::string& out, std::uint32_t value) {
  for (; value >= 0x80; value >>= 7) out += static_cast<char>(value | 0x80);
  out += static_cast<char>(value);
}

// Reads one such number, checked against `end`; false when it runs past it
// or takes more than five bytes.
inline bool take(const char*& at, const char* end, std::uint32_t& value) {
  value = 0;
  for (int shift = 0; shift < 35 && at < end; shift += 7) {
    const auto byte = static_cast<unsigned char>(*at++);
    value |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

}  // namespace SearchLookupCodes

template <typename Bit>
void SearchLookupFile::eachGram(std::string_view word, std::size_t bits, bool longestOnly, Bit&& bit) {
  const int shift = 64 - std::countr_zero(bits);
  const std::size_t longest = std::min<std::size_t>(word.size(), 3);
  for (std::size_t length = longestOnly ? longest : 1; length <= longest; ++length)
    for (std::size_t at = 0; at + length <= word.size(); ++at) {
      std::uint64_t key = length;
      for (std::size_t i = at; i < at + length; ++i) key = (key << 8) | static_cast<unsigned char>(word[i]);
      bit(static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift));
    }
}

template <typename Visit>
void SearchLookupFile::Reader::eachSpan(Section section, const std::vector<Span>& spans, Visit&& visit) {
  for (std::size_t first = 0; first < spans.size() && good_;) {
    // A run of spans that lie close together, read at once.
    std::size_t last = first;
    std::uint64_t end = spans[first].at + spans[first].length;
    while (last + 1 < spans.size() && spans[last + 1].at >= end && spans[last + 1].at - end <= nearby &&
           spans[last + 1].at + spans[last + 1].length - spans[first].at <= piece) {
      ++last;
      end = spans[last].at + spans[last].length;
    }
    const std::uint64_t begin = spans[first].at;
    const auto bytes = read(section, begin, static_cast<std::size_t>(end - begin), pieces_);
    if (!bytes) {
      fail();
      return;
    }
    for (std::size_t item = first; item <= last; ++item)
      visit(item, bytes->substr(static_cast<std::size_t>(spans[item].at - begin),
                                static_cast<std::size_t>(spans[item].length)));
    first = last + 1;
  }
}

template <typename Visit>
void SearchLookupFile::Reader::eachPosting(const std::vector<WordId>& ids, bool name, Visit&& visit) {
  const auto found = entries(ids);
  if (!found) return;
  std::vector<Span> spans;
  spans.reserve(found->size());
  for (const Entry& entry : *found)
    spans.push_back(name ? Span{std::uint64_t(entry.at) + entry.textBytes, entry.nameBytes}
                         : Span{entry.at, entry.textBytes});
  std::vector<std::size_t> order(spans.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return spans[a].at < spans[b].at; });
  std::vector<Span> sorted;
  sorted.reserve(spans.size());
  for (std::size_t i : order) sorted.push_back(spans[i]);
  eachSpan(postings, sorted, [&](std::size_t, std::string_view list) {
    const char* at = list.data();
    const char* end = at + list.size();
    Doc doc = none;
    while (at < end) {
      std::uint32_t step = 0;
      if (!SearchLookupCodes::take(at, end, step)) {
        fail();
        return;
      }
      doc += step;
      if (doc >= file_.header_.docs) {
        fail();
        return;
      }
      visit(doc);
    }
  });
}

template <typename Visit>
void SearchLookupFile::Reader::eachWords(const std::vector<Doc>& docs, Visit&& visit) {
  if (!file_.placesRead()) {
    fail();
    return;
  }
  std::vector<Span> spans;
  spans.reserve(docs.size());
  for (Doc doc : docs) spans.push_back({file_.docs_[doc].wordsAt, file_.docs_[doc].wordsLength});
  eachSpan(tokens, spans, [&](std::size_t item, std::string_view bytes) {
    const std::size_t nameLength = file_.docs_[docs[item]].nameLength;
    visit(docs[item], Words{bytes.substr(0, nameLength), bytes.substr(nameLength)});
  });
}

template <typename Visit>
void SearchLookupFile::Reader::eachText(const std::vector<Doc>& docs, Visit&& visit) {
  if (!file_.placesRead()) {
    fail();
    return;
  }
  std::vector<Span> spans;
  spans.reserve(docs.size());
  for (Doc doc : docs) spans.push_back({file_.docs_[doc].textAt, file_.docs_[doc].textLength});
  eachSpan(texts, spans, [&](std::size_t item, std::string_view bytes) { visit(docs[item], bytes); });
}

}  // namespace pictrove
