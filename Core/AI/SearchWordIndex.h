#pragma once
// The folded words of the indexed captures, each with the captures whose text
// or name holds it. A query word is matched against the distinct words
// instead of against every capture's text. A capture's folded text is kept as the list of its words, each word a
// number written in one to five bytes, the words met first the shortest.
//
// Kept small: the lists of captures by word are written once, packed, when
// many captures come in at once or enough came and went since; captures
// added in between are listed beside them, and removed ones are skipped
// until the next time.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Core/AI/WordMatches.h"
#include "Core/Base/ByteArena.h"

namespace pictrove {

class SearchWordIndex {
 public:
  using Slot = std::uint32_t;
  using WordId = std::uint32_t;
  static constexpr Slot none = UINT32_MAX;

  // Where a query word occurs in a folded text: nowhere, only inside words,
  // or at the start of one.
  enum Level : std::uint8_t { absent = 0, inside = 1, atStart = 2 };

  using Matches = WordMatches;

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
    // A place in the phrase only one word can fill, looked for first, and
    // that word's bytes as the slots' words are written.
    std::optional<std::pair<WordId, std::size_t>> anchor;
    std::vector<std::uint8_t> anchorCode;
    // Scratch of each look: a slot's words, one window of them. A phrase
    // serves one search.
    mutable std::vector<WordId> tokens;
  };

  // A capture's folded words as they come: its name's, then, after
  // `startText`, its text's. `finish` stores them and returns the slot;
  // while `deferring`, the slot is listed only by the next `rebuild`.
  // Room for `slots` more slots holding about `letters` bytes of text in
  // all, when many are added at once.
  void reserve(std::size_t slots, std::size_t letters);
  void addWord(std::string_view word);
  // The words of lowered ASCII text: the runs of bytes whose bit in `marks`
  // is set.
  void addLowered(std::string_view text, const std::uint64_t* marks);
  void startText();
  Slot finish(bool deferring = false);
  // A new slot with the text of `slot` and another name; `slot` stays.
  Slot renamed(Slot slot, std::string_view foldedName);
  void remove(Slot slot);
  void clear();

  // Whether enough slots came or went since the lists were written that
  // writing them again pays.
  bool worn() const;
  // Writes the lists again over the slots still there, numbered afresh, and
  // forgets words no slot holds any more. Returns each old slot's new one,
  // `none` for removed slots.
  std::vector<Slot> rebuild();

  // Slots are below this.
  std::size_t slotCount() const { return documents_.size(); }

  Matches matches(std::string_view word) const;
  void prepare(Levels& levels) const;
  // Fills `levels` for one query word; the caller resets the touched slots.
  void levels(const Matches& matches, Levels& levels) const;

  Phrase phrase(const std::vector<std::string>& words, const Matches& first, const Matches& last) const;
  bool textHolds(Slot slot, const Phrase& phrase) const;
  bool nameHolds(Slot slot, const Phrase& phrase) const;
  // Starts reading the slot's words, to be looked at soon.
  void fetch(Slot slot) const;

  // Every word, each followed by a space; until the next `rebuild`, also
  // words that no slot holds any more.
  const std::string& letters() const { return letters_; }

  // The slot's folded text, words joined by single spaces.
  std::string foldedText(Slot slot) const;

 private:
  struct Document {
    // The name's words, then the text's, each written in 7-bit groups, low
    // group first, the high bit set on all but a word's last byte; in `coded_`.
    ByteArena::Ref words;
    std::uint32_t nameBytes = 0;
    bool live = false;
  };
  // Lists of slots by word, packed one after another, each its length in
  // bytes and then each slot written as its distance from the one before.
  // Only every `listsPerBlock`-th list's place is kept, in `start`, with the
  // end of the bytes last: most words stand in one capture or two, and
  // their lists take fewer bytes than a place would. Each word has a list,
  // or, when `words` is not empty, each word it holds in order.
  static constexpr std::size_t listsPerBlock = 16;
  struct Packed {
    std::vector<std::uint32_t> start;
    std::vector<std::uint8_t> bytes;
    std::vector<WordId> words;
    // The bytes of list `list` of `lists`, empty past them.
    std::pair<const std::uint8_t*, const std::uint8_t*> list(std::size_t list, std::size_t lists) const;
  };

  static void put(std::vector<std::uint8_t>& out, std::uint32_t value) {
    while (value >= 0x80) {
      out.push_back(static_cast<std::uint8_t>(value | 0x80));
      value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
  }
  std::string_view word(WordId id) const;
  // Calls `visit` with each word's id, place in `letters_` and letters, in order.
  template <typename Visit>
  void eachWord(Visit&& visit) const;
  // Words one after another, each with a space after it.
  void setWords(std::string letters);
  // Whether the word at `start` is `text`.
  bool is(std::uint32_t start, std::string_view text) const;
  WordId intern(std::string_view word);
  // Lays out the table and the recent words for adding words.
  void startAdding();
  WordId internAgain(std::string_view word, std::uint32_t hash);
  std::size_t cellOf(std::uint32_t hash) const;
  std::size_t nextCell(std::size_t at) const;
  void rehash(std::size_t cells);
  void encode(std::string_view folded, std::vector<std::uint8_t>& out);
  std::vector<WordId> decode(const Document& document, bool name) const;
  const std::uint8_t* codedBegin(const Document& document) const {
    return reinterpret_cast<const std::uint8_t*>(coded_.view(document.words).data());
  }
  const std::uint8_t* codedEnd(const Document& document) const {
    return codedBegin(document) + document.words.length;
  }
  // Each word of the slot's text or name once.
  const std::vector<WordId>& distinctWords(const Document& document, bool name);
  // Appends each word of the slot's text or name once to `out`; `seen` is
  // a bit for each word, all clear before and after.
  void distinctWords(const Document& document, bool name, std::vector<std::uint64_t>& seen,
                     std::vector<WordId>& out) const;
  std::uint8_t* room(std::size_t bytes);
  void note(WordId id);
  void listRecent(Slot slot, const std::vector<WordId>& textWords, const std::vector<WordId>& nameWords);
  void forgetPending();
  Packed pack(bool name);
  // Each word's list of the slots in `order` (their place in it) whose text,
  // or name, holds it.
  Packed pack(bool name, const std::vector<Slot>& order) const;
  // The lists of slots by word from each slot's distinct words.
  struct Pending;
  Packed pack(const Pending& slots, bool name) const;
  // Bits for each word, between the fewest and the most: few enough that a
  // small index stays small, enough that a word found nowhere is told at once.
  static constexpr std::size_t gramBitsPerWord = 8;
  static constexpr std::size_t fewestGramBits = std::size_t{1} << 16;
  static constexpr std::size_t mostGramBits = std::size_t{1} << 21;
  // The key of the `length` bytes at `at`, one to three, and its bit.
  static std::uint64_t gramKey(std::string_view text, std::size_t at, std::size_t length);
  std::size_t gramBit(std::uint64_t key) const;
  static std::size_t gramBitsFor(std::size_t words);
  // Sets the bits anew for the words there are, sized for as many.
  void markAllGrams();
  void markGrams(std::string_view word);
  template <typename Visit>
  void visitSlots(WordId id, bool name, Visit&& visit) const;
  static bool holds(std::span<const WordId> tokens, const Phrase& phrase);
  bool codedHolds(const std::uint8_t* begin, const std::uint8_t* end, const Phrase& phrase) const;

  // The words one after another, each with a space after it; only the
  // first of every `wordsPerBlock` words has its place kept, the others are
  // found from it.
  static constexpr std::size_t wordsPerBlock = 16;
  std::string letters_;
  std::vector<std::uint32_t> blockStart_;
  std::size_t wordCount_ = 0;
  // Open addressing: each cell holds a word's id + 1, 0 when free, and its
  // place in the letters. Only adding words needs it: it is laid out when
  // words are first added and given back when the lists are written, so a
  // loaded index holds none.
  struct Cell {
    std::uint32_t id = 0;
    std::uint32_t start = 0;
  };
  std::vector<Cell> table_;
  // A bit, hashed, for each letter, pair of letters and run of three that
  // some word holds.
  std::vector<std::uint64_t> grams_ = std::vector<std::uint64_t>(fewestGramBits / 64, 0);

  std::vector<Document> documents_;
  ByteArena coded_;
  // Packed lists of the slots below listedSlots_ by word, each the distance
  // from the slot before, for the words below listedWords_.
  Packed texts_;
  Packed names_;
  Slot listedSlots_ = 0;
  WordId listedWords_ = 0;
  // Slots added since.
  std::unordered_map<WordId, std::vector<Slot>> recentTexts_;
  std::unordered_map<WordId, std::vector<Slot>> recentNames_;
  std::size_t recentSlots_ = 0;
  std::size_t removedSlots_ = 0;
  std::size_t liveSlots_ = 0;
  // Words last met, by their hash: their first eight bytes, length, id + 1
  // and place; held beside the table while words are added.
  struct RecentWord {
    std::uint64_t head = 0;
    std::uint32_t length = 0;
    std::uint32_t id = 0;
    std::uint32_t start = 0;
  };
  std::vector<RecentWord> recentWords_;
  // Scratch of `distinctWords`: a bit for each word seen.
  std::vector<std::uint64_t> seen_;
  std::vector<WordId> distinct_;
  // The capture being added: its words as they are written, and each of
  // its name's and its text's words once.
  struct Adding {
    std::vector<std::uint8_t> bytes;  // grown, never shrunk
    std::size_t length = 0;
    std::uint32_t nameBytes = 0;
    std::vector<WordId> nameWords;
    std::vector<WordId> textWords;
    bool inText = false;
  };
  Adding adding_;
  // Each slot's distinct words, text and name, as the slots were added for
  // the next `rebuild`, while nothing else happened in between.
  struct Pending {
    std::vector<WordId> words;
    std::vector<std::uint32_t> start = {0};
  };
  Pending pendingTexts_;
  Pending pendingNames_;
};

}  // namespace pictrove
