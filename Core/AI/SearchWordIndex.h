#pragma once
// The folded words of the indexed captures, each with the captures whose text
// or name holds it. A query word is matched against the distinct words, found
// through the letters they hold, instead of against every capture's text; a
// capture's folded text is kept as the list of its words.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictrove {

class SearchWordIndex {
 public:
  using Slot = std::uint32_t;
  using WordId = std::uint32_t;

  // Where a query word occurs in a folded text: nowhere, only inside words,
  // or at the start of one.
  enum Level : std::uint8_t { absent = 0, inside = 1, atStart = 2 };

  // The distinct words a query word occurs in.
  struct Matches {
    std::vector<WordId> atStart;  // words beginning with it
    std::vector<WordId> inside;   // words holding it only further in
  };

  // One query word's level in the text and in the name of every slot that
  // holds it; `touched` lists those slots once each. Sized by `prepare`.
  struct Levels {
    std::vector<std::uint8_t> text;
    std::vector<std::uint8_t> name;
    std::vector<Slot> touched;
  };

  // A phrase (two or more words) ready to be looked for in a slot.
  struct Phrase {
    std::vector<std::uint8_t> marks;  // by word id: 1 ends with the first word, 2 starts with the last
    std::vector<WordId> middle;       // the exact words between
    std::size_t length = 0;
    bool possible = false;
    // A place in the phrase only one word can fill, looked for first.
    std::optional<std::pair<WordId, std::size_t>> anchor;
    // For each two neighbouring places, the pairs of words that could fill
    // them, when there are few: a text holding none of one group's pairs
    // can't hold the phrase.
    std::vector<std::vector<std::pair<WordId, WordId>>> neighbours;
  };

  // Stores a capture's folded text and folded name (words joined by single
  // spaces) and returns its slot. While `deferring`, the word lists are left
  // for `rebuildPostings`, which sizes each list once.
  Slot add(std::string_view foldedText, std::string_view foldedName, bool deferring = false);
  void rebuildPostings();
  void remove(Slot slot);
  // Several at once; many are dropped by rebuilding the word lists.
  void remove(const std::vector<Slot>& slots);
  void rename(Slot slot, std::string_view foldedName);
  void clear();

  // Slots are below this.
  std::size_t slotCount() const { return documents_.size(); }

  Matches matches(std::string_view word) const;
  void prepare(Levels& levels) const;
  // Fills `levels` for one query word; the caller resets the touched slots.
  void levels(const Matches& matches, Levels& levels) const;

  Phrase phrase(const std::vector<std::string>& words, const Matches& first, const Matches& last) const;
  bool textHolds(Slot slot, const Phrase& phrase) const;
  bool nameHolds(Slot slot, const Phrase& phrase) const;

  // The slot's folded text, words joined by single spaces.
  std::string foldedText(Slot slot) const;

 private:
  struct Word {
    std::string text;
    std::vector<Slot> inTexts;
    std::vector<Slot> inNames;
  };
  struct Document {
    std::vector<WordId> text;
    std::vector<WordId> name;
    // A filter of the text's neighbouring word pairs (one bit each, hashed):
    // most texts that lack a phrase are ruled out without reading them.
    std::vector<std::uint64_t> pairs;
    bool live = false;
  };
  std::vector<WordId> words(std::string_view folded);
  WordId intern(std::string_view word);
  void rehash(std::size_t size);
  // Each word id once, in the order they first appear.
  const std::vector<WordId>& distinct(const std::vector<WordId>& ids);
  void post(Slot slot, const std::vector<WordId>& ids, bool name);
  void unpost(Slot slot, const std::vector<WordId>& ids, bool name);
  void compactWords();
  const std::vector<WordId>& candidates(std::string_view word) const;
  const Word* find(std::string_view word, WordId* id) const;
  static bool holds(const std::vector<WordId>& tokens, const Phrase& phrase);
  static std::vector<std::uint64_t> pairFilter(Slot slot, const std::vector<WordId>& tokens);
  static bool mayHold(Slot slot, const std::vector<std::uint64_t>& filter, const Phrase& phrase);

  // Open addressing: each cell holds a word's hash and id + 1, 0 when free.
  struct Cell {
    std::uint32_t hash = 0;
    std::uint32_t id = 0;
  };
  std::vector<Cell> table_ = std::vector<Cell>(1024);
  std::vector<Word> words_;
  // Scratch for `distinct`: the round in which a word was last seen.
  std::vector<std::uint32_t> seen_;
  std::uint32_t round_ = 0;
  std::vector<WordId> distinct_;
  std::size_t liveWords_ = 0;
  // Word ids by a byte they hold, and by a pair of neighbouring bytes.
  std::array<std::vector<WordId>, 256> byByte_;
  std::vector<std::vector<WordId>> byPair_ = std::vector<std::vector<WordId>>(65536);
  std::vector<Document> documents_;
  std::vector<Slot> freeSlots_;
};

}  // namespace pictrove
