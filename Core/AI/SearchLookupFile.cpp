/*
 * Opens and reads the lookup beside the search index, and refuses it unless its header matches the
 * index file as it now stands. Opening checks the header and the place of each section, then loads
 * the table of word blocks; the tables of keys, names and document places are read once, on first
 * use, and shared from then on. A search goes through a Reader: `matches` turns text into word
 * ids, `entries` turns ids into places in the postings, and `text` and `words` fetch what is kept
 * of one document. Places taken from the file are checked against their sections before use, and a
 * failed check ends in `fail` and an empty result.
 */
#include "Core/AI/SearchLookupFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "Core/AI/WordFolding.h"
#include "Core/Base/ContentHash.h"

namespace pictrove {

namespace {

// Appends the value's own bytes in the machine's byte order, so the file is only meaningful where
// numbers are laid out the same way.
template <typename Number>
void putLookupNumber(std::string& out, Number value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof value);
}

// Reads numbers laid out as `putLookupNumber` wrote them, each checked against the end.
class LookupFields {
 public:
  explicit LookupFields(std::string_view bytes) : bytes_(bytes) {}
  template <typename Number>
  Number take() {
    Number value{};
    // `at_` never passes the end, so the subtraction can't wrap. A failed take gives zero and
    // leaves `at_` where it was, but `good_` stays false, so a caller can take a whole row of
    // fields and check once at the end.
    if (bytes_.size() - at_ < sizeof value) {
      good_ = false;
      return value;
    }
    std::memcpy(&value, bytes_.data() + at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  std::string_view bytes(std::size_t length) {
    if (bytes_.size() - at_ < length) {
      good_ = false;
      return {};
    }
    const std::string_view part = bytes_.substr(at_, length);
    at_ += length;
    return part;
  }
  bool good() const { return good_; }
  bool atEnd() const { return at_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  bool good_ = true;
};

// Seconds and nanoseconds as one count: 2 s and 5 ns give 2'000'000'005.
std::int64_t lookupNanoseconds(const timespec& time) { return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec; }

SearchLookupFile::Origin lookupOriginFrom(const struct stat& info) {
  return {std::uint64_t(info.st_size), std::uint64_t(info.st_dev), std::uint64_t(info.st_ino),
          lookupNanoseconds(info.st_mtim), lookupNanoseconds(info.st_ctim)};
}

// Where each of `count` records begins in `bytes`, laid out as `count + 1`
// places and then the records; false when the places don't fit.
bool lookupStarts(std::string_view section, std::size_t count, std::vector<std::uint32_t>& places, std::string& bytes) {
  // The extra place marks the end of the last record. For the records "ab" and "c" the places are
  // 0, 2, 3, which take 12 bytes, and "abc" follows them.
  const std::size_t table = (count + 1) * 4;
  if (section.size() < table) return false;
  places.resize(count + 1);
  std::memcpy(places.data(), section.data(), table);
  const std::size_t length = section.size() - table;
  // With the first place 0, the last at the very end and none going backwards, each record lies
  // inside `bytes`, so later lookups can cut it out without a check of their own.
  if (places.front() != 0 || places.back() != length) return false;
  for (std::size_t i = 0; i < count; ++i)
    if (places[i] > places[i + 1]) return false;
  bytes.assign(section.substr(table));
  return true;
}

}  // namespace

// Gives nothing for a missing file or for anything but a regular file, such as a folder.
std::optional<SearchLookupFile::Origin> SearchLookupFile::originOf(const std::filesystem::path& indexFile) {
  struct stat info {};
  if (::stat(indexFile.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return lookupOriginFrom(info);
}

// Describes the file that is open, even when its path has come to name another one since.
std::optional<SearchLookupFile::Origin> SearchLookupFile::originOf(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return lookupOriginFrom(info);
}

// The extension is replaced, not added to: index.json has its lookup in index.lookup.
std::filesystem::path SearchLookupFile::beside(const std::filesystem::path& indexFile) {
  return std::filesystem::path(indexFile).replace_extension(".lookup");
}

// `slots` must be a power of two, so that the mask works as a remainder: with 8 slots a hash of 29
// lands in slot 5. `open` refuses tables of another size.
std::size_t SearchLookupFile::slotOf(std::string_view key, std::uint32_t slots) {
  return static_cast<std::size_t>(ContentHash::of(key) & (slots - 1));
}

// Eight bits a word, counted on the next power of two: 1000 words round up to 1024 and ask for
// 8192 bits, before the limits are applied. `open` compares the section's length with this, so a
// change here makes it refuse files written before.
std::size_t SearchLookupFile::gramBitsFor(std::size_t words) {
  return std::clamp(std::bit_ceil(std::max<std::size_t>(words, 1)) * 8, fewestGramBits, mostGramBits);
}

// `open` takes these fields back in exactly this order and refuses any bytes left over, so both
// must change together, and `layout` with them. Writing field by field keeps struct padding out of
// the file.
std::string SearchLookupFile::headerBytes(const Header& header) {
  std::string out;
  putLookupNumber(out, layout);
  const auto stamp = WordFolding::unicodeStamp();
  out.append(stamp.data(), stamp.size());
  putLookupNumber(out, header.origin.size);
  putLookupNumber(out, header.origin.device);
  putLookupNumber(out, header.origin.inode);
  putLookupNumber(out, header.origin.modified);
  putLookupNumber(out, header.origin.changed);
  putLookupNumber(out, header.contentHash);
  putLookupNumber(out, header.docs);
  putLookupNumber(out, header.words);
  putLookupNumber(out, header.slots);
  for (const Span& span : header.sections) {
    putLookupNumber(out, span.at);
    putLookupNumber(out, span.length);
  }
  return out;
}

// The index file is looked at before and after the lookup is opened, so a lookup is handed out
// only if the file beside it was the same at both moments. Without an index file the result is
// null and `error` stays clear.
std::shared_ptr<const SearchLookupFile> SearchLookupFile::open(const std::filesystem::path& indexFile,
                                                               std::error_code& error) {
  error.clear();
  const auto origin = originOf(indexFile);
  if (!origin) return nullptr;
  auto file = open(beside(indexFile), *origin, error);
  // The index file replaced meanwhile: the lookup may be of the old one.
  if (file && originOf(indexFile) != origin) return nullptr;
  return file;
}

// A lookup that doesn't fit gives null, as does one that can't be opened; what is refused by the
// checks here leaves `error` as the opening left it.
std::shared_ptr<const SearchLookupFile> SearchLookupFile::open(const std::filesystem::path& path,
                                                               const Origin& origin, std::error_code& error) {
  auto checked = CheckedFile::open(path, magic, error);
  if (!checked) return nullptr;
  LookupFields fields(checked->header());
  Header header;
  // The layout comes first because the meaning of all later bytes depends on it. The folding stamp
  // must match too, since words folded by other Unicode data might not compare equal to the
  // searched ones.
  if (fields.take<std::uint32_t>() != layout) return nullptr;
  const auto stamp = WordFolding::unicodeStamp();
  if (fields.bytes(stamp.size()) != std::string_view(stamp.data(), stamp.size())) return nullptr;
  header.origin.size = fields.take<std::uint64_t>();
  header.origin.device = fields.take<std::uint64_t>();
  header.origin.inode = fields.take<std::uint64_t>();
  header.origin.modified = fields.take<std::int64_t>();
  header.origin.changed = fields.take<std::int64_t>();
  header.contentHash = fields.take<std::uint64_t>();
  header.docs = fields.take<std::uint32_t>();
  header.words = fields.take<std::uint32_t>();
  header.slots = fields.take<std::uint32_t>();
  for (Span& span : header.sections) {
    span.at = fields.take<std::uint64_t>();
    span.length = fields.take<std::uint64_t>();
  }
  if (!fields.good() || !fields.atEnd() || header.origin != origin) return nullptr;
  // Compared by subtraction, since `at + length` could wrap past 64 bits and seem to fit. The cap
  // on the length lets places inside a section be kept in 32 bits.
  for (const Span& span : header.sections)
    if (span.at > checked->size() || span.length > checked->size() - span.at || span.length > UINT32_MAX)
      return nullptr;
  const auto length = [&](Section section) { return header.sections[section].length; };
  const std::uint64_t words = header.words, docs = header.docs;
  // Ties the lengths of the tables to the counts, so that the later copies fill their vectors
  // exactly. The key table needs two slots or more for each document and a power of two: 3
  // documents need at least 6, so 8. The word blocks are rounded up, as the last may be partly
  // filled.
  if (header.docs == none || header.slots < 2 * std::uint64_t(header.docs) || (header.slots & (header.slots - 1)) != 0 ||
      length(wordBlocks) != (words + wordsPerBlock - 1) / wordsPerBlock * 4 || length(directory) != words * wordRecord ||
      length(keyTable) != std::uint64_t(header.slots) * 4 || length(docTable) != docs * docRecord ||
      length(grams) * 8 != gramBitsFor(header.words))
    return nullptr;
  std::shared_ptr<SearchLookupFile> file(new SearchLookupFile(std::move(*checked), header));
  if (!file->loadTables()) return nullptr;
  return file;
}

// Runs once even when several threads ask together; a failure is remembered and not tried again.
// `keysGood_` is set last, so half-read tables are never used.
bool SearchLookupFile::keysRead() const {
  std::call_once(keysOnce_, [this] {
    CheckedFile::Buffer buffer;
    const Span& keysSpan = header_.sections[SearchLookupFile::keys];
    const Span& tableSpan = header_.sections[keyTable];
    auto bytes = file_.read(keysSpan.at, static_cast<std::size_t>(keysSpan.length), buffer);
    if (!bytes || !lookupStarts(*bytes, header_.docs, keyStarts_, keyBytes_)) return;
    if (!(bytes = file_.read(tableSpan.at, static_cast<std::size_t>(tableSpan.length), buffer))) return;
    slots_.resize(header_.slots);
    std::memcpy(slots_.data(), bytes->data(), bytes->size());
    // A slot holds the document's number plus one, with 0 for an empty slot, so the document count
    // itself is still a valid value.
    for (std::uint32_t slot : slots_)
      if (slot > header_.docs) return;
    keysGood_ = true;
  });
  return keysGood_ || fail();
}

// Walks through each record once, so that `lookupNamesField` can later cut fields out without
// checking them.
bool SearchLookupFile::namesRead() const {
  std::call_once(namesOnce_, [this] {
    CheckedFile::Buffer buffer;
    const Span& span = header_.sections[SearchLookupFile::names];
    const auto bytes = file_.read(span.at, static_cast<std::size_t>(span.length), buffer);
    if (!bytes || !lookupStarts(*bytes, header_.docs, nameStarts_, nameBytes_)) return;
    // Each names record: its flags, then the smart name, then the path when
    // it isn't the key, each after its length.
    for (Doc doc = 0; doc < header_.docs; ++doc) {
      const char* at = nameBytes_.data() + nameStarts_[doc];
      const char* end = nameBytes_.data() + nameStarts_[doc + 1];
      // A record has at least its flags byte, even with neither name nor path, and only the two
      // lowest bits may be set.
      if (at == end || (static_cast<unsigned char>(*at) & ~3u) != 0) return;
      const unsigned flags = static_cast<unsigned char>(*at++);
      for (unsigned bit : {1u, 2u}) {
        if ((flags & bit) == 0) continue;
        std::uint32_t size = 0;
        if (!SearchLookupCodes::take(at, end, size) || size > std::size_t(end - at)) return;
        at += size;
      }
      // The fields must fill the record exactly; bytes left over mean it wasn't laid out as
      // expected.
      if (at != end) return;
    }
    namesGood_ = true;
  });
  return namesGood_ || fail();
}

bool SearchLookupFile::placesRead() const {
  std::call_once(placesOnce_, [this] {
    CheckedFile::Buffer buffer;
    const Span& span = header_.sections[docTable];
    const auto bytes = file_.read(span.at, static_cast<std::size_t>(span.length), buffer);
    if (!bytes) return;
    docs_.resize(header_.docs);
    const std::uint64_t textsLength = header_.sections[texts].length, wordsLength = header_.sections[tokens].length;
    for (Doc doc = 0; doc < header_.docs; ++doc) {
      DocPlace& place = docs_[doc];
      std::memcpy(&place, bytes->data() + std::size_t(doc) * docRecord, docRecord);
      // Added in 64 bits, as two 32-bit numbers could wrap and pass. The name's words are the
      // first part of the document's words, so `words` can split them at `nameLength`.
      if (std::uint64_t(place.textAt) + place.textLength > textsLength ||
          std::uint64_t(place.wordsAt) + place.wordsLength > wordsLength || place.nameLength > place.wordsLength)
        return;
    }
    placesGood_ = true;
  });
  return placesGood_ || fail();
}

// Reads now what would otherwise wait for first use; it stops at the first table that fails.
bool SearchLookupFile::preload() const { return keysRead() && namesRead() && placesRead(); }

// The starts must begin at 0, rise strictly and stay inside the dictionary: `matches` searches
// them by halves, and `word` starts reading at them unchecked.
bool SearchLookupFile::loadTables() {
  CheckedFile::Buffer buffer;
  const Span& span = header_.sections[wordBlocks];
  const auto bytes = file_.read(span.at, static_cast<std::size_t>(span.length), buffer);
  if (!bytes) return false;
  wordBlocks_.resize(bytes->size() / 4);
  if (!bytes->empty()) std::memcpy(wordBlocks_.data(), bytes->data(), bytes->size());
  for (std::size_t i = 0; i < wordBlocks_.size(); ++i)
    if (wordBlocks_[i] >= header_.sections[dictionary].length || (i > 0 && wordBlocks_[i] <= wordBlocks_[i - 1]))
      return false;
  if (!wordBlocks_.empty() && wordBlocks_.front() != 0) return false;
  return true;
}

// The view points into the file object's own memory and lasts as long as that does. `doc` must be
// below the document count; it isn't checked here.
std::string_view SearchLookupFile::key(Doc doc) const {
  if (!keysRead()) return {};
  return std::string_view(keyBytes_).substr(keyStarts_[doc], keyStarts_[doc + 1] - keyStarts_[doc]);
}

// Tries the key's own slot and then the next ones, going round at the end, until the key or an
// empty slot turns up. The count of probes ends the search even if the table has no empty slot. No
// documents are answered first, since the table may then have no slots and the mask would be
// useless.
SearchLookupFile::Doc SearchLookupFile::find(std::string_view wanted) const {
  if (header_.docs == 0 || !keysRead()) return none;
  const std::size_t mask = header_.slots - 1;
  for (std::size_t slot = slotOf(wanted, header_.slots), probes = 0; probes < header_.slots;
       slot = (slot + 1) & mask, ++probes) {
    const std::uint32_t held = slots_[slot];
    if (held == 0) return none;
    if (key(held - 1) == wanted) return held - 1;
  }
  return none;
}

namespace {

// The names record's smart name, or its path, when its flag is set.
std::optional<std::string_view> lookupNamesField(std::string_view record, unsigned wanted) {
  const char* at = record.data();
  const char* end = at + record.size();
  const unsigned flags = static_cast<unsigned char>(*at++);
  for (unsigned bit : {1u, 2u}) {
    if ((flags & bit) == 0) continue;
    std::uint32_t size = 0;
    // The result needs no check here, because `namesRead` accepted the record before.
    SearchLookupCodes::take(at, end, size);
    if (bit == wanted) return std::string_view(at, size);
    at += size;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string_view> SearchLookupFile::smartName(Doc doc) const {
  if (!namesRead()) return std::nullopt;
  return lookupNamesField(std::string_view(nameBytes_).substr(nameStarts_[doc], nameStarts_[doc + 1] - nameStarts_[doc]), 1);
}

// The path is stored only where it differs from the key, so the key stands in for it, also when
// the names can't be read.
std::string_view SearchLookupFile::path(Doc doc) const {
  if (!namesRead()) return key(doc);
  const auto stored =
      lookupNamesField(std::string_view(nameBytes_).substr(nameStarts_[doc], nameStarts_[doc + 1] - nameStarts_[doc]), 2);
  return stored ? *stored : key(doc);
}

std::size_t SearchLookupFile::textLength(Doc doc) const { return placesRead() ? docs_[doc].textLength : 0; }

// `at` counts from the start of the section, not of the file, and a range reaching past the
// section gives nothing instead of bytes of the next one.
std::optional<std::string_view> SearchLookupFile::Reader::read(Section section, std::uint64_t at, std::size_t length,
                                                               CheckedFile::Buffer& buffer) {
  const Span& span = file_.header_.sections[section];
  if (at > span.length || length > span.length - at) return std::nullopt;
  return file_.file_.read(span.at + at, length, buffer);
}

// Read whole on first need and kept for the reader's life, so several searches by one reader share
// a single read.
std::optional<std::string_view> SearchLookupFile::Reader::dictionary() {
  if (!good_) return std::nullopt;
  if (!dictionary_) {
    dictionary_ = read(SearchLookupFile::dictionary, 0,
                       static_cast<std::size_t>(file_.header_.sections[SearchLookupFile::dictionary].length),
                       dictionaryBuffer_);
    if (!dictionary_) fail();
  }
  return dictionary_;
}

// A quick test before the dictionary is read: one clear bit among the word's grams settles that it
// isn't there, while all bits set only means it may be.
bool SearchLookupFile::Reader::mayHold(std::string_view word) {
  if (!good_) return false;
  const std::size_t bits = static_cast<std::size_t>(file_.header_.sections[grams].length) * 8;
  bool held = true;
  eachGram(word, bits, true, [&](std::size_t bit) {
    if (!held) return;
    const auto byte = read(grams, bit / 8, 1, buffer_);
    if (!byte) {
      held = fail();
      return;
    }
    held = ((static_cast<unsigned char>((*byte)[0]) >> (bit % 8)) & 1) != 0;
  });
  return held;
}

// Gives each word holding the text once, in rising order of ids, sorted by where the text first
// occurs in it. For "ana" and the word "banana" the first hit is at 1, so the word goes to
// `inside`, and to `ending` too, as its last three letters match. Empty text gives nothing.
SearchLookupFile::Matches SearchLookupFile::Reader::matches(std::string_view text) {
  Matches found;
  if (!mayHold(text)) return found;
  const auto letters = dictionary();
  if (!letters || text.empty()) return found;
  const std::vector<std::uint32_t>& blocks = file_.wordBlocks_;
  // The words stand one after another with a space after each, so an
  // occurrence never spans two.
  for (std::size_t from = 0; from < letters->size();) {
    const void* hit = ::memmem(letters->data() + from, letters->size() - from, text.data(), text.size());
    if (hit == nullptr) break;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - letters->data());
    // The word holding it: its block's first word, then those after it.
    const auto block = static_cast<std::size_t>(std::upper_bound(blocks.begin(), blocks.end(), at) - blocks.begin());
    if (block == 0) {
      fail();
      return {};
    }
    auto id = static_cast<WordId>((block - 1) * wordsPerBlock);
    std::size_t start = blocks[block - 1];
    std::size_t end = letters->find(' ', start);
    // Steps word by word, counting ids. In "cat dog " with a hit at 4, "cat" ends at 3, so `start`
    // moves to 4 and the id goes up by one.
    for (; end != std::string_view::npos && end < at; ++id) {
      start = end + 1;
      end = letters->find(' ', start);
    }
    if (end == std::string_view::npos || id >= file_.header_.words) {
      fail();
      return {};
    }
    (at == start ? found.atStart : found.inside).push_back(id);
    // Tested apart from the hit, which is only the first occurrence: the text may occur again at
    // the word's end.
    if (end - start >= text.size() && letters->substr(end - text.size(), text.size()) == text) {
      found.ending.push_back(id);
      if (at == start && end - start == text.size()) found.exact = id;
    }
    // Goes on after the whole word, so that a second occurrence in it doesn't list it twice.
    from = end + 1;
  }
  return found;
}

// Jumps to the word's block and skips the words before it there. Were there 16 words a block, id
// 35 would start from block 2, whose first id is 32, and pass three spaces.
std::string SearchLookupFile::Reader::word(WordId id) {
  const auto letters = dictionary();
  if (!letters || id >= file_.header_.words) return {};
  std::size_t start = file_.wordBlocks_[id / wordsPerBlock];
  for (WordId k = id / wordsPerBlock * wordsPerBlock; k < id; ++k) {
    start = letters->find(' ', start);
    if (start == std::string_view::npos) {
      fail();
      return {};
    }
    ++start;
  }
  const std::size_t end = letters->find(' ', start);
  if (end == std::string_view::npos) {
    fail();
    return {};
  }
  return std::string(letters->substr(start, end - start));
}

// The answers stand in the order of `ids`, one for each. A single bad id or entry makes the whole
// call fail.
std::optional<std::vector<SearchLookupFile::Reader::Entry>> SearchLookupFile::Reader::entries(
    const std::vector<WordId>& ids) {
  std::vector<Span> spans;
  spans.reserve(ids.size());
  for (WordId id : ids) {
    if (id >= file_.header_.words) {
      fail();
      return std::nullopt;
    }
    spans.push_back({std::uint64_t(id) * wordRecord, wordRecord});
  }
  // The directory is read in rising order of ids, and `order` leads each item back to its place:
  // for the ids 7, 2 it is 1, 0, so the first item read, id 2, goes to `found[1]`.
  std::vector<std::size_t> order(ids.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ids[a] < ids[b]; });
  std::vector<Span> sorted;
  sorted.reserve(spans.size());
  for (std::size_t i : order) sorted.push_back(spans[i]);
  std::vector<Entry> found(ids.size());
  const std::uint64_t listsLength = file_.header_.sections[postings].length;
  eachSpan(directory, sorted, [&](std::size_t item, std::string_view bytes) {
    Entry& entry = found[order[item]];
    std::memcpy(&entry, bytes.data(), wordRecord);
    // The entry's two lists must both lie inside the postings; the sum is made in 64 bits so it
    // can't wrap.
    if (std::uint64_t(entry.at) + entry.textBytes + entry.nameBytes > listsLength) fail();
  });
  if (!good_) return std::nullopt;
  return found;
}

// The view may rest on `buffer_`, which `mayHold` reads into as well, so use it before the next
// call of `text`, `mayHold` or `matches`.
std::optional<std::string_view> SearchLookupFile::Reader::text(Doc doc) {
  if (!good_ || doc >= file_.header_.docs || !file_.placesRead()) {
    fail();
    return std::nullopt;
  }
  const auto found = read(texts, file_.docs_[doc].textAt, file_.docs_[doc].textLength, buffer_);
  if (!found) fail();
  return found;
}

// Uses a buffer of its own, so a document's words can be held together with its text. The first
// part is the words of the name, the second the rest; either may be empty.
std::optional<SearchLookupFile::Reader::Words> SearchLookupFile::Reader::words(Doc doc) {
  if (!good_ || doc >= file_.header_.docs || !file_.placesRead()) {
    fail();
    return std::nullopt;
  }
  const DocPlace& place = file_.docs_[doc];
  const auto found = read(tokens, place.wordsAt, place.wordsLength, wordsBuffer_);
  if (!found) {
    fail();
    return std::nullopt;
  }
  return Words{found->substr(0, place.nameLength), found->substr(place.nameLength)};
}

}  // namespace pictrove
