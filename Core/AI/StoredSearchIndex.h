#pragma once
// The capture search index as the application holds it: the lookup file
// made from the index file (its base), read in place as searches need it,
// and the changes made since, in memory, until a save writes them into new
// files. Searching it answers exactly as `CaptureSearchIndex` answers for
// the same entries; holding it costs the keys and names of the entries, not
// their texts.
//
// Questions about keys and names and every change are answered from memory
// (the GUI thread may ask them). Searches, entries and excerpts read the
// base: a read that fails (the file cut short or written over by another
// program) marks the index damaged, and its answer is not to be used; a
// new base made from the index file then takes the place of this one with
// the changes made since.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Core/AI/CaptureSearchIndex.h"
#include "Core/AI/SearchHit.h"
#include "Core/AI/SearchIndexEntry.h"
#include "Core/AI/SearchLookupFile.h"
#include "Core/History/HistoryEntry.h"

namespace pictrove {

class StoredSearchIndex {
 public:
  using Base = std::shared_ptr<const SearchLookupFile>;
  using Doc = SearchLookupFile::Doc;
  static constexpr std::size_t everyHit = CaptureSearchIndex::everyHit;

  StoredSearchIndex();
  explicit StoredSearchIndex(Base base);
  // Entries held in memory alone, as if put in one by one.
  explicit StoredSearchIndex(const std::map<std::string, SearchIndexEntry>& entries);
  StoredSearchIndex(const StoredSearchIndex& other);
  StoredSearchIndex& operator=(const StoredSearchIndex& other);
  StoredSearchIndex(StoredSearchIndex&& other) noexcept;
  StoredSearchIndex& operator=(StoredSearchIndex&& other) noexcept;

  const Base& base() const { return base_; }
  // Counts every change, and every new base.
  std::uint64_t revision() const { return revision_; }

  // From memory.
  bool holds(const std::string& path) const;
  std::optional<std::string> smartName(const std::string& path) const;
  std::size_t size() const;

  // Whether a read of the base failed since this index was made: answers
  // read since are not to be used.
  bool damaged() const { return damaged_->load() || (base_ && base_->damaged()); }

  // What `CaptureSearchIndex::search` answers for the same entries; none
  // when the base couldn't be read.
  std::optional<std::vector<SearchHit>> search(std::string_view query, const std::vector<HistoryEntry>& history,
                                               std::size_t excerpts = everyHit) const;

  // A history matched up with this index once: which entry each history
  // entry has. A search field searches the same history at every keystroke.
  class Matched {
   public:
    const std::vector<HistoryEntry>& entries() const { return *entries_; }
    // Whether it was made for these entries and the index as it is now.
    bool fits(const StoredSearchIndex& index, const std::vector<HistoryEntry>* entries = nullptr) const;

   private:
    friend class StoredSearchIndex;
    static constexpr std::uint32_t none = UINT32_MAX;
    std::shared_ptr<const std::vector<HistoryEntry>> entries_;
    const StoredSearchIndex* index_ = nullptr;
    std::uint64_t revision_ = 0;
    // By base entry: the first history place with it; by place: the next.
    std::vector<std::uint32_t> firstAt_;
    std::vector<std::uint32_t> nextAt_;
    // Places of entries changed since the base, with the entry.
    struct Changed {
      std::uint32_t position;
      const void* entry;
    };
    std::vector<Changed> changed_;
    // Places without an entry, with their folded file names.
    struct Unindexed {
      std::uint32_t position;
      std::string name;
    };
    std::vector<Unindexed> unindexed_;
  };
  Matched matched(std::shared_ptr<const std::vector<HistoryEntry>> history) const;
  std::optional<std::vector<SearchHit>> search(std::string_view query, const Matched& history,
                                               std::size_t excerpts = everyHit) const;

  // Reading the base; none also when it couldn't be read (then `damaged`).
  std::optional<SearchIndexEntry> entry(const std::string& path) const;
  std::optional<std::map<std::string, SearchIndexEntry>> entries() const;
  // As `CaptureSearchIndex`'s.
  std::optional<std::string> excerpt(std::string_view query, const std::string& path) const;
  std::optional<std::string> hiddenExcerpt(std::string_view query, const std::string& path) const;
  // Keeps the texts of these entries in memory for the excerpts asked next,
  // so that asking them reads no file; those kept longest are let go.
  void keepTexts(const std::vector<std::string>& paths) const;

  // As `CaptureSearchIndex`'s.
  void update(const SearchIndexEntry& entry);
  void move(const std::string& from, const std::string& to);
  void prune(const std::set<std::string>& keeping);
  void clear();

  // What a save writes: the base, the changes made since it and the number
  // of the last.
  struct Snapshot;
  std::shared_ptr<const Snapshot> snapshot() const;
  // A save of `saved` wrote `base`: the changes it holds are let go, those
  // made since are kept over it. Nothing when this index has another base
  // by now.
  void rebase(const Snapshot& saved, Base base);
  // The index made again from the index file after this one was found
  // damaged: the changes made since are kept over it.
  void replaceBase(StoredSearchIndex made);
  // `made` with the changes a snapshot holds over its base made over it,
  // for a save whose base couldn't be read.
  static StoredSearchIndex withChanges(StoredSearchIndex made, const Snapshot& saved);

  // Each entry of a snapshot in the order of its keys, with where its text
  // and its text's words come from.
  struct Source {
    std::string_view key;
    std::string_view path;
    std::optional<std::string_view> smartName;
    // Held in memory, or of the base entry `doc`.
    const std::string* text = nullptr;
    Doc doc = SearchLookupFile::none;
  };

 private:
  struct Changed {
    SearchIndexEntry entry;
    std::string foldedName;
    std::string foldedText;
  };
  struct Alias {
    Doc doc;
    std::optional<std::string> smartName;
    std::string foldedName;
  };
  struct Change {
    enum Kind { update, move, remove, clear } kind;
    std::uint64_t number;
    SearchIndexEntry entry;
    std::string from;
    std::string to;
    std::vector<std::string> keys;
  };

  // Where the entry under `key` lies now.
  enum class Place { none, changed, alias, base };
  Place place(const std::string& key, Doc* doc = nullptr) const;
  void apply(const Change& change);
  void record(Change change);
  void put(const std::string& key, SearchIndexEntry entry);
  void putAlias(const std::string& key, Doc doc, std::optional<std::string> smartName);
  void drop(const std::string& key);
  void hide(Doc doc);
  bool hidden(Doc doc) const { return !hidden_.empty() && hidden_[doc]; }
  std::optional<std::string> baseText(Doc doc) const;
  bool fail() const;

  Base base_;
  std::map<std::string, Changed> changed_;
  std::map<std::string, Alias> aliases_;
  std::vector<bool> hidden_;
  std::size_t hiddenCount_ = 0;
  std::vector<Change> log_;
  std::uint64_t nextChange_ = 1;
  std::uint64_t revision_ = 0;
  std::shared_ptr<std::atomic<bool>> damaged_ = std::make_shared<std::atomic<bool>>(false);
  // Texts kept for the next excerpts, by path.
  struct Kept;
  std::shared_ptr<Kept> kept_;
};

struct StoredSearchIndex::Snapshot {
  Base base;
  std::map<std::string, Changed> changed;
  std::map<std::string, Alias> aliases;
  std::vector<bool> hidden;
  std::vector<Change> log;
  std::uint64_t through = 0;
  // Calls `visit(source)` for each entry in the order of its keys.
  template <typename Visit>
  void each(Visit&& visit) const;
};

template <typename Visit>
void StoredSearchIndex::Snapshot::each(Visit&& visit) const {
  auto changedAt = changed.begin();
  auto aliasAt = aliases.begin();
  const std::size_t docs = base ? base->docCount() : 0;
  Doc doc = 0;
  const auto skipHidden = [&] {
    while (doc < docs && !hidden.empty() && hidden[doc]) ++doc;
  };
  skipHidden();
  const auto name = [](const std::optional<std::string>& smartName) {
    return smartName ? std::optional<std::string_view>(*smartName) : std::nullopt;
  };
  for (;;) {
    // The least key of the next changed entry, the next alias and the next
    // base entry; a key stands in one of them at most.
    enum { none, changedNext, aliasNext, baseNext } next = none;
    std::string_view least;
    if (changedAt != changed.end()) {
      next = changedNext;
      least = changedAt->first;
    }
    if (aliasAt != aliases.end() && (next == none || std::string_view(aliasAt->first) < least)) {
      next = aliasNext;
      least = aliasAt->first;
    }
    if (doc < docs && (next == none || base->key(doc) < least)) next = baseNext;
    if (next == none) return;
    if (next == changedNext) {
      const SearchIndexEntry& entry = changedAt->second.entry;
      visit(Source{changedAt->first, entry.path, name(entry.smartName), &entry.text, SearchLookupFile::none});
      ++changedAt;
    } else if (next == aliasNext) {
      visit(Source{aliasAt->first, aliasAt->first, name(aliasAt->second.smartName), nullptr, aliasAt->second.doc});
      ++aliasAt;
    } else {
      visit(Source{base->key(doc), base->path(doc), base->smartName(doc), nullptr, doc});
      ++doc;
      skipHidden();
    }
  }
}

}  // namespace pictrove
