/*
 * Builds a lookup file from entries fed in ascending key order. Texts go straight to the output as
 * they arrive, word numbers go to a scratch file, and words, keys and names gather in memory. Each
 * add opens an entry, numbers its words and closes it. Finishing then reads the numbers back,
 * turns them into lists of entries by word, and appends the remaining sections, with the header
 * last because only then are the places known. The first pass counts how many bytes each list
 * takes and the second fills them, so both must encode alike. Errors met while adding are kept and
 * returned at the end.
 */
#include "Core/AI/SearchLookupWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Core/AI/SearchScoring.h"
#include "Core/Base/PositionedIO.h"

namespace pictrove {

namespace {

using SearchLookupCodes::put;

// Appends the raw bytes in the machine's own byte order. Records are put field by field, so no
// padding gets in and their sizes stay at wordRecord and docRecord.
template <typename Number>
void putLookupFixed(std::string& out, Number value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof value);
}

// How many bytes `put` takes for `value`: 127 takes one, 300 takes two. It must agree with `put`
// and with the loop in writeLists, since lists are laid out by these lengths before they are
// written.
std::size_t lookupCodeLength(std::uint32_t value) {
  std::size_t length = 1;
  for (; value >= 0x80; value >>= 7) ++length;
  return length;
}

// Serves only the table in memory, so it can change without changing the file; keys in the file
// are placed by slotOf instead. The length goes into the seed because the last bytes are padded
// with zeros below, and words differing only in trailing zero bytes would otherwise hash alike.
std::uint32_t lookupWordHash(std::string_view word) {
  std::uint64_t hash = 0x9E3779B97F4A7C15ULL * (word.size() + 1);
  std::size_t at = 0;
  for (; at + 8 <= word.size(); at += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, word.data() + at, 8);
    hash = (hash ^ eight) * 0xBF58476D1CE4E5B9ULL;
    hash ^= hash >> 31;
  }
  std::uint64_t tail = 0;
  // Between 0 and 7 bytes are left here; the rest of `tail` stays zero.
  std::memcpy(&tail, word.data() + at, word.size() - at);
  hash = (hash ^ tail) * 0x94D049BB133111EBULL;
  hash ^= hash >> 29;
  return static_cast<std::uint32_t>(hash) ^ static_cast<std::uint32_t>(hash >> 32);
}

// A file for scratch beside `near`, gone once closed.
int lookupScratchFile(const std::filesystem::path& near) {
  const std::filesystem::path folder = near.has_parent_path() ? near.parent_path() : std::filesystem::path(".");
  // O_TMPFILE gives a file without a name, but not every file system offers it; the named file
  // below is the fallback.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::filesystem::path named = near;
  named += ".codes.tmp";
  fd = ::open(named.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  // Unlinked while open: the data lives on through the descriptor and goes when that is closed,
  // even if the process dies.
  if (fd >= 0) ::unlink(named.c_str());
  return fd;
}

// Word numbers gather in memory to about this size before they are written, and writeLists reads
// them back in pieces of at most this, save for a single longer entry.
constexpr std::size_t lookupPiece = std::size_t(1) << 20;

}  // namespace

std::unique_ptr<SearchLookupWriter> SearchLookupWriter::create(const std::filesystem::path& lookupFile,
                                                               std::error_code& error) {
  auto out = CheckedFileWriter::create(lookupFile, SearchLookupFile::magic, error);
  if (!out) return nullptr;
  const int codes = lookupScratchFile(lookupFile);
  if (codes < 0) {
    error = {errno, std::generic_category()};
    return nullptr;
  }
  std::unique_ptr<SearchLookupWriter> writer(new SearchLookupWriter);
  writer->out_ = std::make_unique<CheckedFileWriter>(std::move(*out));
  writer->codesFd_ = codes;
  // The size must stay a power of two, since cells are found by masking. Zero marks a free cell,
  // so cells hold a word's number plus one.
  writer->table_.assign(1 << 12, 0);
  writer->codes_.reserve(lookupPiece);
  return writer;
}

SearchLookupWriter::~SearchLookupWriter() {
  if (codesFd_ >= 0) ::close(codesFd_);
}

// Finds the word by linear probing or gives it the next number, so numbers follow first
// appearance. A word must hold no space: the space after each word in letters_ is what ends it.
SearchLookupWriter::WordId SearchLookupWriter::intern(std::string_view word) {
  const std::size_t mask = table_.size() - 1;
  for (std::size_t cell = lookupWordHash(word) & mask;; cell = (cell + 1) & mask) {
    const std::uint32_t held = table_[cell];
    if (held == 0) {
      const auto id = static_cast<WordId>(starts_.size());
      starts_.push_back(static_cast<std::uint32_t>(letters_.size()));
      letters_.append(word);
      letters_ += ' ';
      counts_.emplace_back();
      table_[cell] = id + 1;
      // Kept at most half full, so a probe always meets a free cell and ends. With 4096 cells, the
      // 2049th word doubles the table.
      if (starts_.size() * 2 > table_.size()) grow();
      return id;
    }
    const std::uint32_t start = starts_[held - 1];
    // The space check keeps a prefix from matching: "cat" equals the first three letters of
    // "cats", but an "s" follows there.
    if (letters_.compare(start, word.size(), word) == 0 && letters_[start + word.size()] == ' ') return held - 1;
  }
}

// Hashes aren't kept, so each is worked out again from letters_. The words are known to be
// distinct and need no comparing, and their numbers don't change.
void SearchLookupWriter::grow() {
  std::vector<std::uint32_t> cells(table_.size() * 2, 0);
  const std::size_t mask = cells.size() - 1;
  for (WordId id = 0; id < starts_.size(); ++id) {
    const std::uint32_t start = starts_[id];
    const std::size_t end = letters_.find(' ', start);
    std::size_t cell = lookupWordHash(std::string_view(letters_).substr(start, end - start)) & mask;
    while (cells[cell] != 0) cell = (cell + 1) & mask;
    cells[cell] = id + 1;
  }
  table_ = std::move(cells);
}

// The number is kept for each occurrence, in order, but list bytes are counted only for the word's
// first occurrence in the entry's name and its first in the text.
void SearchLookupWriter::addWord(WordId id, bool name) {
  put(codes_, id);
  // startEntry has already pushed the entry, so this counts from one where writeLists counts from
  // zero. The steps between entries come out the same.
  const auto doc = static_cast<std::uint32_t>(docs_.size());
  Counts& counts = counts_[id];
  std::uint32_t& last = name ? counts.lastName : counts.lastText;
  if (last == doc) return;
  (name ? counts.nameBytes : counts.textBytes) += static_cast<std::uint32_t>(lookupCodeLength(doc - last));
  last = doc;
}

void SearchLookupWriter::startEntry(std::string_view key, std::string_view path,
                                    const std::optional<std::string_view>& smartName, std::string_view text) {
  // Keys must rise strictly, byte by byte, so a repeated key is an error too. The entry is still
  // taken in, and finish returns the error.
  if (!docs_.empty() && key <= std::string_view(lastKey_) && !error_) error_ = std::make_error_code(std::errc::invalid_argument);
  lastKey_.assign(key);
  keys_.append(key);
  // This is where the next key begins, so a key's length is the difference of two neighbouring
  // starts.
  keyStarts_.push_back(static_cast<std::uint32_t>(keys_.size()));
  const bool pathApart = path != key;
  // Bit 1 tells that a smart name follows, bit 2 a path. An empty smart name thus stays distinct
  // from none, and a path equal to the key costs nothing.
  names_ += static_cast<char>((smartName ? 1 : 0) | (pathApart ? 2 : 0));
  if (smartName) {
    put(names_, static_cast<std::uint32_t>(smartName->size()));
    names_.append(*smartName);
  }
  if (pathApart) {
    put(names_, static_cast<std::uint32_t>(path.size()));
    names_.append(path);
  }
  nameStarts_.push_back(static_cast<std::uint32_t>(names_.size()));
  // The place of the words counts those still in codes_. The two lengths left at zero are filled
  // in by endEntry.
  docs_.push_back({static_cast<std::uint32_t>(textsLength_), static_cast<std::uint32_t>(text.size()),
                   static_cast<std::uint32_t>(codesWritten_ + codes_.size()), 0, 0});
  out_->append(text);
  textsLength_ += text.size();
  if (textsLength_ > UINT32_MAX || keys_.size() > UINT32_MAX || names_.size() > UINT32_MAX)
    error_ = std::make_error_code(std::errc::file_too_large);
  // The name's words come first: the file name without its extension and
  // the smart name.
  entryCodes_ = codes_.size();
  const std::string name = SearchScoring::nameSource(std::string(key), smartName ? std::optional<std::string>(*smartName)
                                                                                 : std::nullopt);
  WordFolding::eachWord(name, &folding_, [&](std::string_view word) { addWord(intern(word), true); });
  // A difference within codes_ holds only because nothing is flushed inside an entry.
  entryNameCodes_ = codes_.size() - entryCodes_;
}

void SearchLookupWriter::endEntry() {
  SearchLookupFile::DocPlace& place = docs_.back();
  // Both lengths are in bytes, and the second includes the first: 3 bytes of name words and 10 of
  // text words give 3 and 13.
  place.nameLength = static_cast<std::uint32_t>(entryNameCodes_);
  place.wordsLength = static_cast<std::uint32_t>(codesWritten_ + codes_.size() - place.wordsAt);
  if (codesWritten_ + codes_.size() > UINT32_MAX) error_ = std::make_error_code(std::errc::file_too_large);
  // Runs beyond ASCII don't repeat without end: what is kept of them is let go now and then.
  if (folding_.runs.size() > 50'000) folding_.runs.clear();
  if (codes_.size() >= lookupPiece) flushCodes();
}

// codesWritten_ moves on even when nothing was written, but then error_ is set and finish stops
// before using any place.
void SearchLookupWriter::flushCodes() {
  if (!error_) error_ = PositionedIO::write(codesFd_, codes_.data(), codes_.size(), codesWritten_);
  codesWritten_ += codes_.size();
  codes_.clear();
}

void SearchLookupWriter::add(std::string_view key, std::string_view path,
                             const std::optional<std::string_view>& smartName, std::string_view text) {
  startEntry(key, path, smartName, text);
  WordFolding::eachWord(text, &folding_, [&](std::string_view word) { addWord(intern(word), false); });
  endEntry();
}

// Spares folding the text again by translating `textWords`, the text's word numbers in the file of
// `from`, into this writer's numbers. The name's words aren't taken from there; startEntry folds
// them anew.
void SearchLookupWriter::add(std::string_view key, std::string_view path,
                             const std::optional<std::string_view>& smartName, std::string_view text,
                             SearchLookupFile::Reader& from, std::string_view textWords) {
  // The translation belongs to one file, known by its address, so that file must stay alive
  // between calls that use it.
  if (from_ != &from.file()) {
    from_ = &from.file();
    fromWords_.assign(from_->wordCount(), none);
  }
  startEntry(key, path, smartName, text);
  const char* at = textWords.data();
  const char* end = at + textWords.size();
  while (at < end) {
    std::uint32_t old = 0;
    if (!SearchLookupCodes::take(at, end, old) || old >= fromWords_.size()) {
      if (!error_) error_ = std::make_error_code(std::errc::illegal_byte_sequence);
      break;
    }
    WordId& mine = fromWords_[old];
    if (mine == none) {
      // Read only the first time an old number is met; later ones come from fromWords_.
      const std::string word = from.word(old);
      if (word.empty()) {
        if (!error_) error_ = std::make_error_code(std::errc::io_error);
        break;
      }
      mine = intern(word);
    }
    addWord(mine, false);
  }
  endEntry();
}

// Needs the numbers flushed to the scratch file first. Appends the tokens, postings, dictionary,
// word blocks and directory in that order, which finish relies on for their places.
std::error_code SearchLookupWriter::writeLists(std::uint64_t& listsLength) {
  const std::size_t words = starts_.size();
  // Each word's lists' place, its text's list before its name's; from here
  // on each count is where the next number of its list goes.
  std::string directory;
  directory.reserve(words * SearchLookupFile::wordRecord);
  std::uint64_t total = 0;
  for (Counts& counts : counts_) {
    putLookupFixed(directory, static_cast<std::uint32_t>(total));
    putLookupFixed(directory, counts.textBytes);
    putLookupFixed(directory, counts.nameBytes);
    // With 5 text bytes and 2 name bytes, the first word's lists begin at 0 and 5, and the next
    // word's at 7.
    const std::uint64_t textAt = total, nameAt = total + counts.textBytes;
    total = nameAt + counts.nameBytes;
    if (total > UINT32_MAX) return std::make_error_code(std::errc::file_too_large);
    counts.textBytes = static_cast<std::uint32_t>(textAt);
    counts.nameBytes = static_cast<std::uint32_t>(nameAt);
    counts.lastText = none;
    counts.lastName = none;
  }
  listsLength = total;
  std::string lists(static_cast<std::size_t>(total), '\0');
  const auto list = [&](std::uint32_t doc, WordId id, bool name) {
    if (id >= words) return false;
    Counts& counts = counts_[id];
    std::uint32_t& last = name ? counts.lastName : counts.lastText;
    if (last == doc) return true;
    std::uint32_t& cursor = name ? counts.nameBytes : counts.textBytes;
    // The first step starts from `none`, which wraps round: entries 3 and 10 give steps 4 and 7. A
    // step of 300 is written as 0xAC 0x02.
    for (std::uint32_t step = doc - last;; step >>= 7) {
      if (cursor >= lists.size()) return false;
      lists[cursor++] = static_cast<char>(step >= 0x80 ? (step & 0x7F) | 0x80 : step);
      if (step < 0x80) break;
    }
    last = doc;
    return true;
  };
  // The captures' words read back a lookupPiece at a time, written after the
  // texts, and each listed under its words.
  std::string buffer;
  for (std::size_t first = 0; first < docs_.size();) {
    std::size_t last = first;
    while (last + 1 < docs_.size() &&
           std::uint64_t(docs_[last + 1].wordsAt) + docs_[last + 1].wordsLength - docs_[first].wordsAt <= lookupPiece)
      ++last;
    const std::uint64_t begin = docs_[first].wordsAt;
    const std::uint64_t end = std::uint64_t(docs_[last].wordsAt) + docs_[last].wordsLength;
    buffer.resize(static_cast<std::size_t>(end - begin));
    if (!PositionedIO::read(codesFd_, buffer.data(), buffer.size(), begin)) return std::make_error_code(std::errc::io_error);
    for (std::size_t doc = first; doc <= last; ++doc) {
      const char* at = buffer.data() + (docs_[doc].wordsAt - begin);
      const char* nameEnd = at + docs_[doc].nameLength;
      const char* end = at + docs_[doc].wordsLength;
      while (at < end) {
        const bool name = at < nameEnd;
        std::uint32_t id = 0;
        if (!SearchLookupCodes::take(at, end, id) || !list(static_cast<std::uint32_t>(doc), id, name))
          return std::make_error_code(std::errc::illegal_byte_sequence);
      }
    }
    // The numbers go out unchanged, so the places in docs_ hold within the tokens section as well.
    out_->append(buffer);
    first = last + 1;
  }
  out_->append(lists);
  out_->append(letters_);
  std::string blocks;
  for (std::size_t id = 0; id < words; id += SearchLookupFile::wordsPerBlock) putLookupFixed(blocks, starts_[id]);
  out_->append(blocks);
  out_->append(directory);
  return {};
}

std::error_code SearchLookupWriter::finish(const SearchLookupFile::Origin& origin, std::uint64_t contentHash) {
  if (error_) return error_;
  SearchLookupFile::Header header;
  header.origin = origin;
  header.contentHash = contentHash;
  header.docs = static_cast<std::uint32_t>(docs_.size());
  header.words = static_cast<std::uint32_t>(starts_.size());
  std::uint32_t slots = 2;
  while (slots < 2 * std::uint64_t(header.docs)) slots *= 2;
  header.slots = slots;
  auto& sections = header.sections;
  flushCodes();
  if (error_) return error_;
  sections[SearchLookupFile::texts] = {0, textsLength_};
  sections[SearchLookupFile::tokens] = {textsLength_, codesWritten_};
  const std::uint64_t listsAt = textsLength_ + codesWritten_;
  std::uint64_t listsLength = 0;
  if (auto error = writeLists(listsLength)) return error;
  sections[SearchLookupFile::postings] = {listsAt, listsLength};
  sections[SearchLookupFile::dictionary] = {listsAt + listsLength, letters_.size()};
  const std::uint64_t blocksAt = sections[SearchLookupFile::dictionary].at + letters_.size();
  // Rounded up, as a last block may be partial: 40 words make 3 blocks, 12 bytes.
  const std::uint64_t blocksLength = (starts_.size() + SearchLookupFile::wordsPerBlock - 1) /
                                     SearchLookupFile::wordsPerBlock * 4;
  sections[SearchLookupFile::wordBlocks] = {blocksAt, blocksLength};
  sections[SearchLookupFile::directory] = {blocksAt + blocksLength, starts_.size() * SearchLookupFile::wordRecord};
  std::uint64_t at = sections[SearchLookupFile::directory].at + sections[SearchLookupFile::directory].length;
  const auto section = [&](SearchLookupFile::Section which, const std::string& bytes) {
    sections[which] = {at, bytes.size()};
    out_->append(bytes);
    at += bytes.size();
  };
  // The starts count from the first byte after their own table, not from the beginning of the
  // section.
  const auto withStarts = [](const std::vector<std::uint32_t>& starts, const std::string& bytes) {
    std::string out;
    out.reserve(starts.size() * 4 + bytes.size());
    for (std::uint32_t start : starts) putLookupFixed(out, start);
    out += bytes;
    return out;
  };
  section(SearchLookupFile::keys, withStarts(keyStarts_, keys_));
  section(SearchLookupFile::names, withStarts(nameStarts_, names_));
  std::vector<std::uint32_t> table(slots, 0);
  for (std::uint32_t doc = 0; doc < header.docs; ++doc) {
    const std::string_view key = std::string_view(keys_).substr(keyStarts_[doc], keyStarts_[doc + 1] - keyStarts_[doc]);
    std::size_t slot = SearchLookupFile::slotOf(key, slots);
    while (table[slot] != 0) slot = (slot + 1) & (slots - 1);
    // Zero means free, hence the one added. There are at least twice as many slots as entries (5
    // entries get 16), so probing finds a free one.
    table[slot] = doc + 1;
  }
  section(SearchLookupFile::keyTable, std::string(reinterpret_cast<const char*>(table.data()), table.size() * 4));
  std::string places;
  places.reserve(docs_.size() * SearchLookupFile::docRecord);
  for (const SearchLookupFile::DocPlace& place : docs_) {
    putLookupFixed(places, place.textAt);
    putLookupFixed(places, place.textLength);
    putLookupFixed(places, place.wordsAt);
    putLookupFixed(places, place.wordsLength);
    putLookupFixed(places, place.nameLength);
  }
  section(SearchLookupFile::docTable, places);
  std::string grams(SearchLookupFile::gramBitsFor(starts_.size()) / 8, '\0');
  for (std::size_t start = 0; start < letters_.size();) {
    const std::size_t end = letters_.find(' ', start);
    // Runs of one and two letters are marked even for longer words, so that short query words can
    // be ruled out too. The number of bits must be a power of two, as eachGram takes its shift
    // from it.
    SearchLookupFile::eachGram(std::string_view(letters_).substr(start, end - start), grams.size() * 8, false,
                               [&](std::size_t bit) { grams[bit / 8] = static_cast<char>(grams[bit / 8] | (1 << (bit % 8))); });
    start = end + 1;
  }
  section(SearchLookupFile::grams, grams);
  return out_->finish(SearchLookupFile::headerBytes(header));
}

}  // namespace pictrove
