/*
 * Searches a history of captures through a base file and the changes made since, which are held in
 * memory. A base entry given new text is hidden and replaced by a changed entry; one given just a
 * new name is hidden and held as an alias, its text still read from the base. Updates, moves,
 * prunings and clearings go through apply and into a numbered log, so they can be replayed on a
 * new base. A search matches the history up with these entries, scores and orders them, then cuts
 * excerpts; a failed read marks the index damaged and gives no result.
 */
#include "Core/AI/StoredSearchIndex.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "Core/AI/SearchScoring.h"
#include "Core/AI/SensitiveTextDetector.h"
#include "Core/AI/SnippetFinder.h"
#include "Core/Base/Words.h"

namespace pictrove {

namespace {

using WordId = SearchLookupFile::WordId;
using Doc = SearchLookupFile::Doc;
using SearchScoring::Found;

// Where a query word stands in a folded text: nowhere, only inside words,
// or at the start of one.
enum Level : std::uint8_t { absent = 0, inside = 1, atStart = 2 };

// A word in the name weighs three times what it does in the text, where the level itself is the
// score: 6 against 2 at a word's start, 3 against 1 inside one.
int nameScore(std::uint8_t level) { return level == atStart ? 6 : level == inside ? 3 : 0; }

// Hands the two levels over as the scores to give, so the result can be read back as a Level.
std::uint8_t levelIn(std::string_view folded, std::string_view word) {
  return static_cast<std::uint8_t>(SearchScoring::wordScore(folded, word, atStart, inside));
}

std::string folded(std::string_view text) { return CaptureSearchIndex::normalize(text); }

std::string foldedName(const std::string& key, const std::optional<std::string>& smartName) {
  return folded(SearchScoring::nameSource(key, smartName));
}

// The score of an entry by its folded name and text as the plain search
// scores it; none when a word is missing from both.
std::optional<int> plainScore(std::string_view name, std::string_view text, const std::vector<std::string>& words,
                              std::string_view phrase) {
  // Two words, each at a word's start in both name and text, give 2 × (6 + 2) = 16, and the phrase
  // in the name makes it 22. The search of the base adds up the same points, so hits of both kinds
  // can be ordered together.
  int score = 0;
  for (const std::string& word : words) {
    const int points = nameScore(levelIn(name, word)) + levelIn(text, word);
    if (points == 0) return std::nullopt;
    score += points;
  }
  if (words.size() >= 2) {
    if (name.find(phrase) != std::string_view::npos) score += 6;
    else if (text.find(phrase) != std::string_view::npos) score += 3;
  }
  return score;
}

// Whether one of the words stands anywhere in the folded text: then a hit has a snippet.
bool mentions(std::string_view folded, const std::vector<std::string>& words) {
  return std::any_of(words.begin(), words.end(),
                     [&](const std::string& word) { return folded.find(word) != std::string_view::npos; });
}

// Sources of hits beside the base's entries.
constexpr std::uint32_t changedSource = 0x80000000u;
// Has the bit of changedSource set too, so a source must be compared with this before that bit is
// tested.
constexpr std::uint32_t byName = UINT32_MAX;

// "w1 w2 … wn" occurs in words joined by spaces exactly where one word ends
// with w1, the next ones are w2 … w(n-1) and the one after starts with wn.
struct Phrase {
  std::vector<std::uint8_t> marks;  // by word: 1 ends with the first word, 2 starts with the last
  std::vector<WordId> middle;
  std::size_t length = 0;
  // Stays false when some word of the phrase fits no word of the base; then no entry's words need
  // reading.
  bool possible = false;
  // A place in the phrase only one word can fill, looked for first, and
  // that word's bytes as the entries' words are written.
  std::optional<std::pair<WordId, std::size_t>> anchor;
  std::string anchorCode;
};

// Turns the query into ids of the base's words. The middle ones must be whole words there, while
// the first may end several words and the last may start several, which the marks tell by id. The
// anchor is a middle word if there is one, else an end that just one word can fill: for "red
// sports car" it is "sports" at place 1.
Phrase phraseOf(SearchLookupFile::Reader& reader, const std::vector<std::string>& words,
                const SearchLookupFile::Matches& first, const SearchLookupFile::Matches& last) {
  Phrase phrase;
  phrase.length = words.size();
  for (std::size_t i = 1; i + 1 < words.size(); ++i) {
    const auto exact = reader.matches(words[i]).exact;
    if (!exact) return phrase;
    phrase.middle.push_back(*exact);
  }
  phrase.marks.assign(reader.file().wordCount(), 0);
  for (WordId id : first.ending) phrase.marks[id] |= 1;
  for (WordId id : last.atStart) phrase.marks[id] |= 2;
  if (!phrase.middle.empty()) {
    phrase.anchor = {phrase.middle.front(), 1};
  } else if (first.ending.size() == 1) {
    phrase.anchor = {first.ending.front(), 0};
  } else if (last.atStart.size() == 1) {
    phrase.anchor = {last.atStart.front(), phrase.length - 1};
  }
  phrase.possible = !first.ending.empty() && !last.atStart.empty();
  // Written out once here, so holdsPhrase can compare bytes in each entry instead of decoding its
  // words.
  if (phrase.anchor) SearchLookupCodes::put(phrase.anchorCode, phrase.anchor->first);
  return phrase;
}

// Whether the words written in `coded` hold the phrase; false also when
// they can't be read, which `good` tells.
bool holdsPhrase(std::string_view coded, const Phrase& phrase, std::vector<WordId>& window, bool& good) {
  if (!phrase.possible || coded.empty()) return false;
  const char* begin = coded.data();
  const char* end = begin + coded.size();
  const std::size_t n = phrase.length;
  // A phrase is built for two words or more, so the first and last places differ and the middle
  // ids start at words[1].
  const auto fits = [&](const WordId* words) {
    return (phrase.marks[words[0]] & 1) != 0 && (phrase.marks[words[n - 1]] & 2) != 0 &&
           std::equal(phrase.middle.begin(), phrase.middle.end(), words + 1);
  };
  // An id beyond the marks would index past their end, so it counts as damage, like bytes that
  // can't be decoded.
  const auto take = [&](const char*& at, WordId& id) {
    if (!SearchLookupCodes::take(at, end, id) || id >= phrase.marks.size()) {
      good = false;
      return false;
    }
    return true;
  };
  // With several words possible at both ends there are no bytes to look for, so the words are
  // decoded whole and the phrase is tried from each place. Fewer than n words leave the loop
  // without a turn.
  if (!phrase.anchor) {
    window.clear();
    for (const char* at = begin; at < end;) {
      WordId id = 0;
      if (!take(at, id)) return false;
      window.push_back(id);
    }
    for (std::size_t i = 0; i + n <= window.size(); ++i)
      if (fits(window.data() + i)) return true;
    return false;
  }
  // The anchor's bytes are looked for as they are written: a word starts
  // after the last byte of the one before, which has no high bit.
  const std::size_t offset = phrase.anchor->second;
  const std::string& code = phrase.anchorCode;
  window.resize(n);
  for (const char* at = begin; at < end; ++at) {
    at = static_cast<const char*>(std::memchr(at, code[0], static_cast<std::size_t>(end - at)));
    if (at == nullptr) return false;
    if (static_cast<std::size_t>(end - at) < code.size() || std::memcmp(at, code.data(), code.size()) != 0) continue;
    // A high bit just before means these bytes are the tail of a longer code that happens to equal
    // the anchor's, not a word of their own.
    if (at != begin && (static_cast<unsigned char>(at[-1]) & 0x80) != 0) continue;
    // Back to the phrase's first word, then the phrase's words in order.
    const char* first = at;
    // An anchor too near the start has no place for the words before it; a later one may still
    // fit, so the scan goes on.
    bool room = true;
    for (std::size_t k = 0; k < offset; ++k) {
      if (first == begin) {
        room = false;
        break;
      }
      // Steps onto the last byte of the word before; the loop then goes back over its bytes with a
      // high bit to its first one.
      --first;
      while (first > begin && (static_cast<unsigned char>(first[-1]) & 0x80) != 0) --first;
    }
    if (!room) continue;
    const char* next = first;
    std::size_t taken = 0;
    while (taken < n && next < end) {
      if (!take(next, window[taken])) return false;
      ++taken;
    }
    // The bytes ran out before the phrase was full. A later anchor has even fewer words after it,
    // so none can fit.
    if (taken < n) return false;
    if (fits(window.data())) return true;
  }
  return false;
}

std::optional<std::string_view> view(const std::optional<std::string>& text) {
  return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

}  // namespace

// Texts of base entries that keepTexts read ahead for baseText, at most 128 of them. The lock is
// needed because const methods write here.
struct StoredSearchIndex::Kept {
  static constexpr std::size_t most = 128;
  std::mutex lock;
  std::map<Doc, std::string> texts;
  std::vector<Doc> order;  // oldest first
};

StoredSearchIndex::StoredSearchIndex() : kept_(std::make_shared<Kept>()) {}

StoredSearchIndex::StoredSearchIndex(Base base) : base_(std::move(base)), kept_(std::make_shared<Kept>()) {}

// Puts the entries without logging them: they are the state the index starts from, not changes to
// replay.
StoredSearchIndex::StoredSearchIndex(const std::map<std::string, SearchIndexEntry>& entries)
    : kept_(std::make_shared<Kept>()) {
  for (const auto& [key, entry] : entries) put(key, entry);
}

// Shares the base but gets a damage flag of its own, starting at the same value, and an empty
// store of kept texts. A read that fails in one copy later doesn't mark the other.
StoredSearchIndex::StoredSearchIndex(const StoredSearchIndex& other)
    : base_(other.base_),
      changed_(other.changed_),
      aliases_(other.aliases_),
      hidden_(other.hidden_),
      hiddenCount_(other.hiddenCount_),
      log_(other.log_),
      nextChange_(other.nextChange_),
      revision_(other.revision_),
      damaged_(std::make_shared<std::atomic<bool>>(other.damaged())),
      kept_(std::make_shared<Kept>()) {}

// The copy is made in full before it is moved in, so if copying throws, this index is as it was.
// The move also raises the revision.
StoredSearchIndex& StoredSearchIndex::operator=(const StoredSearchIndex& other) {
  if (this != &other) *this = StoredSearchIndex(other);
  return *this;
}

// The damage flag and the kept texts are shared with the index moved from, not taken from it, so
// that one is not left with null pointers that its methods would follow.
StoredSearchIndex::StoredSearchIndex(StoredSearchIndex&& other) noexcept
    : base_(std::move(other.base_)),
      changed_(std::move(other.changed_)),
      aliases_(std::move(other.aliases_)),
      hidden_(std::move(other.hidden_)),
      hiddenCount_(other.hiddenCount_),
      log_(std::move(other.log_)),
      nextChange_(other.nextChange_),
      revision_(other.revision_),
      damaged_(other.damaged_),
      kept_(other.kept_) {}

StoredSearchIndex& StoredSearchIndex::operator=(StoredSearchIndex&& other) noexcept {
  if (this == &other) return *this;
  // Taken before anything changes: an index at revision 7 that is assigned one at 4 ends at 8, so
  // a Matched made with it at 7 no longer fits.
  const std::uint64_t before = revision_;
  base_ = std::move(other.base_);
  changed_ = std::move(other.changed_);
  aliases_ = std::move(other.aliases_);
  hidden_ = std::move(other.hidden_);
  hiddenCount_ = other.hiddenCount_;
  log_ = std::move(other.log_);
  nextChange_ = other.nextChange_;
  damaged_ = other.damaged_;
  kept_ = other.kept_;
  // Another value is another index to what was matched up with this one.
  revision_ = std::max(before, other.revision_) + 1;
  return *this;
}

// Can mark the index from const methods because the flag lies behind a pointer. The mark stays
// until replaceBase or an assignment brings another flag.
bool StoredSearchIndex::fail() const {
  damaged_->store(true);
  return false;
}

// Tells where the entry of a name lives: among the changed ones, then the aliases, then in the
// base. It writes doc just for an alias or a base entry, so callers must not rely on it for the
// other two. A hidden base entry counts as not held, although the file still finds its key.
StoredSearchIndex::Place StoredSearchIndex::place(const std::string& key, Doc* doc) const {
  if (!changed_.empty() && changed_.contains(key)) return Place::changed;
  if (!aliases_.empty())
    if (auto found = aliases_.find(key); found != aliases_.end()) {
      if (doc) *doc = found->second.doc;
      return Place::alias;
    }
  if (!base_) return Place::none;
  const Doc found = base_->find(key);
  if (found == SearchLookupFile::none || hidden(found)) return Place::none;
  if (doc) *doc = found;
  return Place::base;
}

bool StoredSearchIndex::holds(const std::string& path) const { return place(path) != Place::none; }

std::optional<std::string> StoredSearchIndex::smartName(const std::string& path) const {
  Doc doc = 0;
  switch (place(path, &doc)) {
    case Place::changed: return changed_.at(path).entry.smartName;
    case Place::alias: return aliases_.at(path).smartName;
    case Place::base:
      if (const auto name = base_->smartName(doc)) return std::string(*name);
      return std::nullopt;
    case Place::none: break;
  }
  return std::nullopt;
}

std::size_t StoredSearchIndex::size() const {
  // An alias hides its base entry, so the capture is counted once: with 100 base entries of which
  // one was renamed, 1 + (100 - 1) is still 100.
  return changed_.size() + aliases_.size() + (base_ ? base_->docCount() - hiddenCount_ : 0);
}

void StoredSearchIndex::hide(Doc doc) {
  // The flags are made at the first hiding; until then the vector is empty. Hiding an entry again
  // must not raise the count, since putAlias may be given one that is hidden already.
  if (hidden_.empty()) hidden_.assign(base_->docCount(), false);
  if (hidden_[doc]) return;
  hidden_[doc] = true;
  ++hiddenCount_;
}

// Removes a name, whichever place holds it. For an alias the base entry must stay hidden, or the
// capture would turn up again under its old name.
void StoredSearchIndex::drop(const std::string& key) {
  Doc doc = 0;
  switch (place(key, &doc)) {
    case Place::changed: changed_.erase(key); break;
    case Place::alias: aliases_.erase(key); break;  // its base entry is hidden already
    case Place::base: hide(doc); break;
    case Place::none: break;
  }
}

// Stores the entry as a changed one in place of whatever held the name. Name and text are folded
// here, once, so that searches needn't fold them each time.
void StoredSearchIndex::put(const std::string& key, SearchIndexEntry entry) {
  drop(key);
  Changed changed{std::move(entry), {}, {}};
  changed.foldedName = foldedName(key, changed.entry.smartName);
  changed.foldedText = folded(changed.entry.text);
  changed_.insert_or_assign(key, std::move(changed));
}

// Takes doc by value because drop may erase the very alias it was read from. Dropping the name can
// hide another base entry, the one that had this name before; hiding doc then keeps its capture
// from being found under both names.
void StoredSearchIndex::putAlias(const std::string& key, Doc doc, std::optional<std::string> smartName) {
  drop(key);
  hide(doc);
  std::string name = foldedName(key, smartName);
  aliases_.insert_or_assign(key, Alias{doc, std::move(smartName), std::move(name)});
}

void StoredSearchIndex::record(Change change) {
  // A clearing empties the log but doesn't restart the numbers, so rebase can still tell by them
  // what came after a snapshot.
  change.number = nextChange_++;
  // Nothing before a clearing counts any more.
  if (change.kind == Change::clear) log_.clear();
  log_.push_back(std::move(change));
  ++revision_;
}

void StoredSearchIndex::update(const SearchIndexEntry& incoming) {
  Change change{Change::update, 0, incoming, {}, {}, {}};
  // The revision tells whether apply changed anything; an update that repeats what is held isn't
  // logged. Otherwise apply's step is taken back, since record adds its own, and one update raises
  // the revision by one.
  const std::uint64_t before = revision_;
  apply(change);
  if (revision_ != before) {
    --revision_;
    record(std::move(change));
  }
}

void StoredSearchIndex::move(const std::string& from, const std::string& to) {
  // Without this, a move from a name that isn't held would be logged although apply does nothing
  // for it.
  if (!holds(from)) return;
  Change change{Change::move, 0, {}, from, to, {}};
  apply(change);
  record(std::move(change));
}

void StoredSearchIndex::prune(const std::set<std::string>& keeping) {
  // The names are gathered first, because dropping them inside the loops would change the maps
  // being walked.
  std::vector<std::string> leaving;
  for (const auto& [key, entry] : changed_)
    if (!keeping.contains(key)) leaving.push_back(key);
  for (const auto& [key, alias] : aliases_)
    if (!keeping.contains(key)) leaving.push_back(key);
  if (base_)
    for (Doc doc = 0; doc < base_->docCount(); ++doc)
      if (!hidden(doc))
        if (const std::string_view key = base_->key(doc); !keeping.contains(std::string(key)))
          leaving.emplace_back(key);
  if (leaving.empty()) return;
  // Logs the names that left, not those that stay, so a replay drops exactly these.
  Change change{Change::remove, 0, {}, {}, {}, std::move(leaving)};
  apply(change);
  record(std::move(change));
}

void StoredSearchIndex::clear() {
  // A base whose entries are all hidden also gives size 0, but it still has to be let go, so the
  // clearing goes on.
  if (size() == 0 && !base_) return;
  Change change{Change::clear, 0, {}, {}, {}, {}};
  apply(change);
  record(std::move(change));
}

// Carries out one change without logging it, both on the live index and in replays. An update that
// alters nothing and a move from a name not held return before the revision is raised, which
// update depends on.
void StoredSearchIndex::apply(const Change& change) {
  switch (change.kind) {
    case Change::update: {
      const SearchIndexEntry& incoming = change.entry;
      const std::string& key = incoming.path;
      Doc doc = 0;
      switch (place(key, &doc)) {
        case Place::none: put(key, incoming); break;
        case Place::changed: {
          const SearchIndexEntry& old = changed_.at(key).entry;
          SearchIndexEntry stored = incoming;
          // Empty text and a missing smart name mean that none was given, so what is held stays:
          // an update that brings just a name keeps the text.
          if (stored.text.empty()) stored.text = old.text;
          if (!stored.smartName) stored.smartName = old.smartName;
          if (stored == old) return;
          put(key, std::move(stored));
          break;
        }
        case Place::alias: {
          const Alias& old = aliases_.at(key);
          std::optional<std::string> name = incoming.smartName ? incoming.smartName : old.smartName;
          if (incoming.text.empty()) {
            if (name == old.smartName) return;
            putAlias(key, old.doc, std::move(name));
          } else {
            put(key, SearchIndexEntry{key, incoming.text, std::move(name)});
          }
          break;
        }
        case Place::base: {
          const auto oldName = base_->smartName(doc);
          std::optional<std::string> name =
              incoming.smartName ? incoming.smartName
                                 : (oldName ? std::optional<std::string>(std::string(*oldName)) : std::nullopt);
          if (incoming.text.empty()) {
            // Nothing changes when there is no new text, the smart name is the same and the base's
            // path is already the key. If the path differs, an alias is made even for an equal
            // name, since entry gives an alias its key as the path.
            if (view(name) == oldName && base_->path(doc) == key) return;
            // A new name alone needs no copy of the text: the alias points to the base entry that
            // has it.
            putAlias(key, doc, std::move(name));
          } else {
            put(key, SearchIndexEntry{key, incoming.text, std::move(name)});
          }
          break;
        }
      }
      break;
    }
    case Change::move: {
      Doc doc = 0;
      const Place from = place(change.from, &doc);
      if (from == Place::changed) {
        // Taken out and erased before the target is dropped, so that moving an entry onto its own
        // name doesn't lose it.
        auto moved = std::move(changed_.at(change.from).entry);
        changed_.erase(change.from);
        drop(change.to);
        put(change.to, SearchIndexEntry{change.to, std::move(moved.text), std::move(moved.smartName)});
      } else if (from == Place::alias) {
        // Has to be a copy: the erase destroys the alias, and its base entry and smart name are
        // still needed.
        Alias moved = aliases_.at(change.from);
        aliases_.erase(change.from);
        drop(change.to);
        putAlias(change.to, moved.doc, std::move(moved.smartName));
      } else if (from == Place::base) {
        const auto name = base_->smartName(doc);
        // Moving "a.png" to "b.png" hides the base entry and makes "b.png" an alias of it, without
        // reading the text. If "b.png" held an entry before, that one is dropped and the index
        // gets smaller by one.
        hide(doc);
        drop(change.to);
        putAlias(change.to, doc, name ? std::optional<std::string>(std::string(*name)) : std::nullopt);
      } else {
        return;
      }
      break;
    }
    case Change::remove:
      for (const std::string& key : change.keys) drop(key);
      break;
    case Change::clear:
      base_.reset();
      changed_.clear();
      aliases_.clear();
      hidden_.clear();
      hiddenCount_ = 0;
      break;
  }
  ++revision_;
}

// Shares the base and copies the rest, so later changes to this index don't show in it. The number
// in through is that of the last change recorded, which separates what the snapshot has from what
// comes after.
std::shared_ptr<const StoredSearchIndex::Snapshot> StoredSearchIndex::snapshot() const {
  auto saved = std::make_shared<Snapshot>();
  saved->base = base_;
  saved->changed = changed_;
  saved->aliases = aliases_;
  saved->hidden = hidden_;
  saved->log = log_;
  saved->through = nextChange_ - 1;
  return saved;
}

// The new base must hold what the snapshot held, since the changes up to through are taken off the
// log. With through at 12 and changes 10 to 14 logged, 13 and 14 stay and are replayed on it. If
// the index got another base or was cleared meanwhile, the new base no longer belongs to it and is
// let go.
void StoredSearchIndex::rebase(const Snapshot& saved, Base base) {
  if (base_ != saved.base) return;
  std::vector<Change> since;
  for (Change& change : log_)
    if (change.number > saved.through) since.push_back(std::move(change));
  log_ = std::move(since);
  replaceBase(StoredSearchIndex(std::move(base)));
}

// Builds the new state aside by replaying the log on what was made, then takes over its fields.
// The log itself stays, because its changes are not in the new base and a later snapshot has to
// carry them.
void StoredSearchIndex::replaceBase(StoredSearchIndex made) {
  StoredSearchIndex replayed(std::move(made.base_));
  replayed.changed_ = std::move(made.changed_);
  replayed.aliases_ = std::move(made.aliases_);
  replayed.hidden_ = std::move(made.hidden_);
  replayed.hiddenCount_ = made.hiddenCount_;
  for (const Change& change : log_) replayed.apply(change);
  base_ = std::move(replayed.base_);
  changed_ = std::move(replayed.changed_);
  aliases_ = std::move(replayed.aliases_);
  hidden_ = std::move(replayed.hidden_);
  hiddenCount_ = replayed.hiddenCount_;
  // The damage was that of the old base. The kept texts go too, since they are filed by entry
  // number, and the same number may mean another entry in the new base.
  damaged_ = std::make_shared<std::atomic<bool>>(false);
  kept_ = std::make_shared<Kept>();
  ++revision_;
}

// Brings an index up to the snapshot's state by replaying its log, without logging the changes
// there again.
StoredSearchIndex StoredSearchIndex::withChanges(StoredSearchIndex made, const Snapshot& saved) {
  for (const Change& change : saved.log) made.apply(change);
  return made;
}

// Looks among the kept texts and then reads the file, with the lock let go before the read. What
// it reads is not kept; keepTexts fills that store. The number must be that of a base entry, so
// none means a failed read.
std::optional<std::string> StoredSearchIndex::baseText(Doc doc) const {
  {
    std::lock_guard lock(kept_->lock);
    if (auto found = kept_->texts.find(doc); found != kept_->texts.end()) return found->second;
  }
  SearchLookupFile::Reader reader(*base_);
  const auto text = reader.text(doc);
  if (!text) {
    fail();
    return std::nullopt;
  }
  return std::string(*text);
}

void StoredSearchIndex::keepTexts(const std::vector<std::string>& paths) const {
  std::vector<Doc> docs;
  for (const std::string& path : paths) {
    Doc doc = 0;
    const Place at = place(path, &doc);
    if (at == Place::base || at == Place::alias) docs.push_back(doc);
  }
  // Sorted because unique removes equal neighbours only; a path given twice is then read once.
  std::sort(docs.begin(), docs.end());
  docs.erase(std::unique(docs.begin(), docs.end()), docs.end());
  if (docs.empty()) return;
  std::vector<std::pair<Doc, std::string>> texts;
  SearchLookupFile::Reader reader(*base_);
  reader.eachText(docs, [&](Doc doc, std::string_view text) { texts.emplace_back(doc, text); });
  // After a failed read none of the texts is kept, not even those that came before the failure.
  if (!reader.good()) {
    fail();
    return;
  }
  std::lock_guard lock(kept_->lock);
  for (auto& [doc, text] : texts) {
    // The second value is true just for a text not kept before, so each number stands in the order
    // once. Keeping a text again renews it but not its turn to leave.
    if (kept_->texts.insert_or_assign(doc, std::move(text)).second) kept_->order.push_back(doc);
  }
  while (kept_->order.size() > Kept::most) {
    kept_->texts.erase(kept_->order.front());
    kept_->order.erase(kept_->order.begin());
  }
}

// None stands both for a name that isn't held and for a text that couldn't be read; the second
// case also marks the index damaged.
std::optional<SearchIndexEntry> StoredSearchIndex::entry(const std::string& path) const {
  Doc doc = 0;
  switch (place(path, &doc)) {
    case Place::changed: return changed_.at(path).entry;
    case Place::alias: {
      auto text = baseText(doc);
      if (!text) return std::nullopt;
      return SearchIndexEntry{path, std::move(*text), aliases_.at(path).smartName};
    }
    case Place::base: {
      auto text = baseText(doc);
      if (!text) return std::nullopt;
      const auto name = base_->smartName(doc);
      return SearchIndexEntry{std::string(base_->path(doc)), std::move(*text),
                              name ? std::optional<std::string>(std::string(*name)) : std::nullopt};
    }
    case Place::none: break;
  }
  return std::nullopt;
}

std::optional<std::map<std::string, SearchIndexEntry>> StoredSearchIndex::entries() const {
  const auto saved = snapshot();
  std::map<std::string, SearchIndexEntry> all;
  std::optional<SearchLookupFile::Reader> reader;
  if (base_) reader.emplace(*base_);
  bool good = true;
  saved->each([&](const Source& source) {
    std::string text;
    if (source.text) {
      text = *source.text;
    } else if (const auto read = reader->text(source.doc)) {
      text = std::string(*read);
    } else {
      // One unreadable text makes the whole result fail below, so that no entry is passed off as
      // having an empty text.
      good = false;
    }
    // The hint makes each insertion cheap while the keys come in rising order; another order would
    // cost time but give the same map.
    all.emplace_hint(all.end(), std::string(source.key),
                     SearchIndexEntry{std::string(source.path), std::move(text),
                                      source.smartName ? std::optional<std::string>(std::string(*source.smartName))
                                                       : std::nullopt});
  });
  if (!good || damaged()) {
    fail();
    return std::nullopt;
  }
  return all;
}

std::optional<std::string> StoredSearchIndex::excerpt(std::string_view query, const std::string& path) const {
  const std::vector<std::string> words = SearchScoring::queryWords(query);
  Doc doc = 0;
  const Place at = place(path, &doc);
  if (at == Place::none) return std::nullopt;
  std::optional<std::string> text;
  std::string foldedText;
  if (at == Place::changed) {
    const Changed& changed = changed_.at(path);
    text = changed.entry.text;
    foldedText = changed.foldedText;
  } else {
    text = baseText(doc);
    if (!text) return std::nullopt;
    foldedText = folded(*text);
  }
  // An entry that has the words in its name alone gets no excerpt, as in search.
  if (!mentions(foldedText, words)) return std::nullopt;
  return CaptureSearchIndex::snippet(words, *text);
}

std::optional<std::string> StoredSearchIndex::hiddenExcerpt(std::string_view query, const std::string& path) const {
  Doc doc = 0;
  const Place at = place(path, &doc);
  if (at == Place::none) return std::nullopt;
  const std::optional<std::string> text = at == Place::changed ? changed_.at(path).entry.text : baseText(doc);
  if (!text) return std::nullopt;
  // The whole text is redacted before the excerpt is cut, so the detector sees in full what the
  // edge of an excerpt might have cut in two.
  const std::string hidden = SensitiveTextDetector::redacted(*text, "[hidden]");
  return CaptureSearchIndex::snippet(SearchScoring::queryWords(query), hidden);
}

// The address alone wouldn't do, as the index may have changed since, nor the revision alone, as
// another index may have the same one. A Matched also points to changed entries, which a later
// change may destroy, so this has to be asked before it is used.
bool StoredSearchIndex::Matched::fits(const StoredSearchIndex& index, const std::vector<HistoryEntry>* entries) const {
  return index_ == &index && revision_ == index.revision_ && (entries == nullptr || entries == entries_.get());
}

// Looks the history's paths up ahead, so that several searches can share the work. The positions
// of one base entry form a chain: if 2 and 7 both lead to entry 4, firstAt_[4] is 7, nextAt_[7] is
// 2 and nextAt_[2] is none. Hidden entries without an alias stay at none, by which search leaves
// them out.
StoredSearchIndex::Matched StoredSearchIndex::matched(std::shared_ptr<const std::vector<HistoryEntry>> history) const {
  Matched made;
  made.entries_ = std::move(history);
  made.index_ = this;
  made.revision_ = revision_;
  const std::vector<HistoryEntry>& entries = *made.entries_;
  made.firstAt_.assign(base_ ? base_->docCount() : 0, Matched::none);
  made.nextAt_.assign(entries.size(), Matched::none);
  for (std::uint32_t position = 0; position < entries.size(); ++position) {
    const std::string& path = entries[position].path;
    Doc doc = 0;
    switch (place(path, &doc)) {
      case Place::base:
      case Place::alias:
        made.nextAt_[position] = made.firstAt_[doc];
        made.firstAt_[doc] = position;
        break;
      case Place::changed: made.changed_.push_back({position, &changed_.at(path)}); break;
      case Place::none:
        made.unindexed_.push_back(
            {position, folded(std::filesystem::path(path).filename().stem().string() + ' ')});
        break;
    }
  }
  return made;
}

std::optional<std::vector<SearchHit>> StoredSearchIndex::search(std::string_view query,
                                                                const std::vector<HistoryEntry>& history,
                                                                std::size_t excerpts) const {
  const std::vector<std::string> words = SearchScoring::queryWords(query);
  // An empty query lists the whole history in its own order, with score 0 and no excerpts.
  if (words.empty()) {
    std::vector<SearchHit> hits;
    hits.reserve(history.size());
    for (const auto& item : history) hits.push_back(SearchHit{item, 0, std::nullopt});
    return hits;
  }
  // A word that no base entry holds leaves only the entries changed since,
  // under their names or in their texts, and those the index doesn't hold,
  // by their file names: told without matching the history up, unless a
  // base entry is held under another name.
  std::optional<std::string> absent;
  if (aliases_.empty()) {
    if (!base_) {
      // Without a base none of the words is in it, so the first serves as well as another.
      absent = words.front();
    } else {
      SearchLookupFile::Reader reader(*base_);
      for (const std::string& word : words)
        if (reader.matches(word).empty()) {
          absent = word;
          break;
        }
      if (!reader.good()) {
        fail();
        return std::nullopt;
      }
    }
  }
  if (absent) {
    const bool ascii =
        std::all_of(absent->begin(), absent->end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const std::string phrase = Words::joined(words);
    std::vector<Found> found;
    std::vector<const Changed*> changed;
    for (std::uint32_t at = 0; at < history.size(); ++at) {
      const std::string& path = history[at].path;
      if (!changed_.empty())
        if (auto entry = changed_.find(path); entry != changed_.end()) {
          const auto score = plainScore(entry->second.foldedName, entry->second.foldedText, words, phrase);
          if (!score) continue;
          // The low bits are the place in the local list of changed entries that scored; the high
          // bit tells it from a base entry's number.
          found.push_back({*score, at, changedSource | static_cast<std::uint32_t>(changed.size())});
          changed.push_back(&entry->second);
          continue;
        }
      // Spares folding a path that can't hold the word. A word with bytes beyond ASCII skips this
      // test and is looked for in the folded name.
      if (ascii && !SearchScoring::mayName(path, *absent)) continue;
      // A base entry's name words are all words of the base.
      if (base_ && base_->find(path) != SearchLookupFile::none && !hidden(base_->find(path))) continue;
      const std::string name = folded(std::filesystem::path(path).filename().stem().string() + ' ');
      if (const auto score = SearchScoring::nameOnlyScore(name, words, phrase)) found.push_back({*score, at, byName});
    }
    // A damaged table may make an indexed path look unindexed in the loop above, so its findings
    // count only while no damage is known.
    if (damaged()) return std::nullopt;
    SearchScoring::order(found, history);
    std::vector<SearchHit> hits;
    hits.reserve(found.size());
    SnippetFinder snippets;
    for (const Found& item : found) {
      std::optional<std::string> excerpt;
      // The hits are in their final order here, so the first ones get the excerpts. Hits by file
      // name have no text to cut from and are ruled out before the bits of the source are read.
      if (hits.size() < excerpts && item.source != byName) {
        const Changed& entry = *changed[item.source & ~changedSource];
        if (mentions(entry.foldedText, words)) excerpt = snippets.find(words, entry.entry.text);
      }
      hits.push_back(SearchHit{history[item.position], item.score, std::move(excerpt)});
    }
    return hits;
  }
  // Matched up in place: the history lives as long as this call.
  return search(query, matched(std::shared_ptr<const std::vector<HistoryEntry>>(std::shared_ptr<void>(), &history)),
                excerpts);
}

std::optional<std::vector<SearchHit>> StoredSearchIndex::search(std::string_view query, const Matched& history,
                                                                std::size_t excerpts) const {
  // A stale match is made anew from the same entries. The new one fits the index as it is now, so
  // this calls itself just once.
  if (!history.fits(*this)) return search(query, matched(history.entries_), excerpts);
  const std::vector<std::string> words = SearchScoring::queryWords(query);
  const std::vector<HistoryEntry>& entries = history.entries();
  std::vector<SearchHit> hits;
  if (words.empty()) {
    hits.reserve(entries.size());
    for (const auto& item : entries) hits.push_back(SearchHit{item, 0, std::nullopt});
    return hits;
  }
  const std::string phraseText = Words::joined(words);
  std::vector<Found> found;

  // The base's entries, by the lists of entries of the words that hold the
  // query's words; those held under another name by that name.
  const std::size_t docs = base_ ? base_->docCount() : 0;
  std::vector<int> scores;
  std::vector<std::uint8_t> mentioned;
  std::optional<SearchLookupFile::Reader> reader;
  if (docs > 0) reader.emplace(*base_);
  if (docs > 0) {
    std::vector<SearchLookupFile::Matches> matches;
    matches.reserve(words.size());
    // A word that the base holds nowhere rules its entries out, unless an alias has that word in
    // its new name.
    bool anyMissing = false;
    for (const std::string& word : words) {
      matches.push_back(reader->matches(word));
      anyMissing = anyMissing || matches.back().empty();
    }
    if (!reader->good()) {
      fail();
      return std::nullopt;
    }
    // Held under another name, by base entry.
    std::vector<const Alias*> aliasOf;
    if (!aliases_.empty()) {
      aliasOf.assign(docs, nullptr);
      for (const auto& [key, alias] : aliases_) aliasOf[alias.doc] = &alias;
    }
    std::vector<Doc> candidates;
    if (!anyMissing || !aliases_.empty()) {
      // Counts how many of the query's words, in a row from the first, an entry has. For "red
      // car", an entry with just "car" is still at 0 when k is 1 and falls out; one with both goes
      // from 0 to 1 to 2.
      std::vector<std::uint32_t> held(docs, 0);
      std::vector<std::uint8_t> textLevel(docs, absent), nameLevel(docs, absent);
      scores.assign(docs, 0);
      mentioned.assign(docs, 0);
      std::vector<Doc> touched;
      const auto mark = [&](std::vector<std::uint8_t>& field, Doc doc, std::uint8_t level) {
        // Lists an entry when its first level is set. The level passed must not be absent, or the
        // same entry would be listed again at its next mark.
        if (textLevel[doc] == absent && nameLevel[doc] == absent) touched.push_back(doc);
        field[doc] = std::max(field[doc], level);
      };
      for (std::uint32_t k = 0; k < words.size(); ++k) {
        for (const auto& [ids, level] :
             {std::pair{&matches[k].atStart, atStart}, std::pair{&matches[k].inside, inside}}) {
          const std::uint8_t held = level;
          reader->eachPosting(*ids, false, [&](Doc doc) { mark(textLevel, doc, held); });
          // The base lists an alias's entry under its old name, which must no longer count; the
          // loop over the aliases marks it by the new one. Its text is the same as before, so the
          // text lists above still apply to it.
          reader->eachPosting(*ids, true, [&](Doc doc) {
            if (aliasOf.empty() || aliasOf[doc] == nullptr) mark(nameLevel, doc, held);
          });
        }
        for (const auto& [key, alias] : aliases_)
          if (const std::uint8_t level = levelIn(alias.foldedName, words[k]); level != absent)
            mark(nameLevel, alias.doc, level);
        if (!reader->good()) {
          fail();
          return std::nullopt;
        }
        // Filled afresh for each word, so after the last round it holds just the entries that have
        // them all.
        candidates.clear();
        for (Doc doc : touched) {
          if (held[doc] == k) {
            held[doc] = k + 1;
            // The word's best level in the name and in the text each count once, as in plainScore.
            scores[doc] += nameScore(nameLevel[doc]) + textLevel[doc];
            if (textLevel[doc] != absent) mentioned[doc] = 1;
            candidates.push_back(doc);
          }
          // Clearing just the entries touched spares going through two arrays as long as the base
          // for each word.
          textLevel[doc] = absent;
          nameLevel[doc] = absent;
        }
        touched.clear();
        if (candidates.empty()) break;
      }
      // Only those the history holds are hits.
      std::erase_if(candidates, [&](Doc doc) { return history.firstAt_[doc] == Matched::none; });
      std::sort(candidates.begin(), candidates.end());
    }
    if (words.size() >= 2 && !candidates.empty()) {
      const Phrase phrase = phraseOf(*reader, words, matches.front(), matches.back());
      std::vector<WordId> window;
      bool good = true;
      std::vector<Doc> byWords;
      for (Doc doc : candidates) {
        if (!aliasOf.empty() && aliasOf[doc] != nullptr &&
            aliasOf[doc]->foldedName.find(phraseText) != std::string::npos) {
          // The phrase in the new name is worth 6, more than the 3 it could get in the text, so
          // this entry's words need no reading.
          scores[doc] += 6;
          continue;
        }
        if (phrase.possible) byWords.push_back(doc);
      }
      reader->eachWords(byWords, [&](Doc doc, const SearchLookupFile::Reader::Words& coded) {
        // The name among the coded words is the base's old one, so an alias is judged here by its
        // text alone.
        const bool aliased = !aliasOf.empty() && aliasOf[doc] != nullptr;
        if (!aliased && holdsPhrase(coded.name, phrase, window, good)) {
          scores[doc] += 6;
        } else if (holdsPhrase(coded.text, phrase, window, good)) {
          scores[doc] += 3;
        }
      });
      // Some phrase points may be missing by now, which would put hits in a wrong order, so there
      // is no result at all.
      if (!good || !reader->good()) {
        fail();
        return std::nullopt;
      }
    }
    found.reserve(candidates.size());
    for (Doc doc : candidates)
      for (std::uint32_t at = history.firstAt_[doc]; at != Matched::none; at = history.nextAt_[at])
        found.push_back({scores[doc], at, doc});
  }

  // Entries changed since the base, by their folded names and texts.
  std::vector<const Changed*> changed;
  for (const Matched::Changed& item : history.changed_) {
    const Changed& entry = *static_cast<const Changed*>(item.entry);
    const auto score = plainScore(entry.foldedName, entry.foldedText, words, phraseText);
    if (!score) continue;
    found.push_back({*score, item.position, changedSource | static_cast<std::uint32_t>(changed.size())});
    changed.push_back(&entry);
  }
  // Captures the index doesn't hold are found by their file names alone.
  for (const auto& unindexed : history.unindexed_)
    if (const auto score = SearchScoring::nameOnlyScore(unindexed.name, words, phraseText))
      found.push_back({*score, unindexed.position, byName});
  // From here on the places in found are fixed; snippets and wanted refer to hits by them.
  SearchScoring::order(found, entries);

  // The snippets: the base's texts read a few large pieces at a time.
  std::vector<std::optional<std::string>> snippets(found.size());
  SnippetFinder finder;
  std::vector<std::pair<Doc, std::size_t>> wanted;
  // Hits past this count keep an empty snippet, and their texts are not read.
  for (std::size_t i = 0; i < found.size() && i < excerpts; ++i) {
    const Found& item = found[i];
    // Asked before the high bit, which this value has as well; otherwise it would be taken for a
    // place in changed.
    if (item.source == byName) continue;
    if ((item.source & changedSource) != 0) {
      const Changed& entry = *changed[item.source & ~changedSource];
      if (mentions(entry.foldedText, words)) snippets[i] = finder.find(words, entry.entry.text);
    } else if (mentioned[item.source] != 0) {
      wanted.emplace_back(item.source, i);
    }
  }
  if (!wanted.empty()) {
    // Brings the hits of one base entry together, so its text is read once. Wanted (4, 9), (8, 0),
    // (4, 2) becomes (4, 2), (4, 9), (8, 0), and entries 4 and 8 are read.
    std::sort(wanted.begin(), wanted.end());
    std::vector<Doc> docsWanted;
    for (const auto& [doc, at] : wanted)
      if (docsWanted.empty() || docsWanted.back() != doc) docsWanted.push_back(doc);
    std::size_t next = 0;
    reader->eachText(docsWanted, [&](Doc doc, std::string_view text) {
      const std::optional<std::string> excerpt = finder.find(words, text);
      // Gives the excerpt to each hit of this entry, then waits at the next one. The place moves
      // forward only, so the texts have to come in the order of docsWanted.
      for (; next < wanted.size() && wanted[next].first == doc; ++next) snippets[wanted[next].second] = excerpt;
    });
    if (!reader->good()) {
      fail();
      return std::nullopt;
    }
  }
  // A table read on the way that didn't check out reads as empty.
  if ((reader && !reader->good()) || damaged()) {
    fail();
    return std::nullopt;
  }
  hits.reserve(found.size());
  for (std::size_t i = 0; i < found.size(); ++i)
    hits.push_back(SearchHit{entries[found[i].position], found[i].score, std::move(snippets[i])});
  return hits;
}

}  // namespace pictrove
