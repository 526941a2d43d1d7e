#include "Core/AI/SearchIndexStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <map>

#include "Core/AI/SearchIndexScanner.h"
#include "Core/AI/SearchTerms.h"
#include "Core/AI/SearchWordsFile.h"
#include "Core/Base/AtomicFile.h"
#include "Core/Base/PrivateDirectory.h"
#include "Core/Base/ContentHash.h"
#include "Core/Base/SmallFile.h"
#include "Core/Base/StoredFile.h"
#include "Core/Base/StoredJsonText.h"

namespace pictrove {

namespace {

// Reads the file's entries as the parser meets them. The file holds the text
// of every capture, tens of megabytes, too much to build a document of first.
// The rules are those of `CaptureSearchIndex::fromJson`: "entries" must be an
// object of entry objects, each with the strings "path" and "text" and a
// "smartName" that is a string, null or absent; other keys are skipped; of
// repeated keys the last counts.
class EntriesReader {
 public:
  std::optional<std::map<std::string, SearchIndexEntry>> result() {
    if (!rootIsObject_ || !entriesAreObject_) return std::nullopt;
    std::map<std::string, SearchIndexEntry> entries;
    for (auto& [key, entry] : entries_) {
      if (!entry) return std::nullopt;
      entries.emplace(key, std::move(*entry));
    }
    return entries;
  }

  bool null() { return scalar(true); }
  bool boolean(bool) { return scalar(false); }
  bool number_integer(Json::number_integer_t) { return scalar(false); }
  bool number_unsigned(Json::number_unsigned_t) { return scalar(false); }
  bool number_float(Json::number_float_t, const Json::string_t&) { return scalar(false); }
  bool binary(Json::binary_t&) { return scalar(false); }
  bool string(Json::string_t& value) {
    if (skipping_ == 0 && depth_ == 3 && field_ != Field::other) {
      if (field_ == Field::path) {
        entry_.path = std::move(value);
        path_ = State::good;
      } else if (field_ == Field::text) {
        entry_.text = std::move(value);
        text_ = State::good;
      } else {
        entry_.smartName = std::move(value);
        smartName_ = State::good;
      }
      return true;
    }
    return scalar(false);
  }

  bool start_object(std::size_t) {
    if (skipping_ == 0) {
      if (depth_ == 0 || (depth_ == 1 && inEntries_) || depth_ == 2) {
        if (depth_ == 1) entriesAreObject_ = true;
        if (depth_ == 2) {
          entry_ = SearchIndexEntry{};
          path_ = text_ = State::missing;
          smartName_ = State::good;
        }
        ++depth_;
        return true;
      }
      wrongValue();
    }
    ++skipping_;
    return true;
  }

  bool end_object() {
    if (skipping_ > 0) {
      --skipping_;
      return true;
    }
    if (depth_ == 3) {
      const bool good = path_ == State::good && text_ == State::good && smartName_ == State::good;
      entries_.insert_or_assign(key_, good ? std::optional(std::move(entry_)) : std::nullopt);
    }
    --depth_;
    if (depth_ == 1) inEntries_ = false;
    return true;
  }

  bool start_array(std::size_t) {
    if (skipping_ == 0) wrongValue();
    ++skipping_;
    return true;
  }

  bool end_array() {
    --skipping_;
    return true;
  }

  bool key(Json::string_t& value) {
    if (skipping_ > 0) return true;
    if (depth_ == 1) {
      inEntries_ = value == "entries";
      if (inEntries_) {
        // A repeated "entries" replaces the earlier one.
        entries_.clear();
        entriesAreObject_ = false;
      }
    } else if (depth_ == 2) {
      key_ = std::move(value);
    } else if (depth_ == 3) {
      field_ = value == "path" ? Field::path : value == "text" ? Field::text
             : value == "smartName" ? Field::smartName : Field::other;
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  enum class Field { path, text, smartName, other };
  enum class State { missing, good, wrong };

  // A value that is no string or object, where one is read.
  bool scalar(bool isNull) {
    if (skipping_ > 0) return true;
    wrong(isNull);
    return true;
  }

  void wrongValue() { wrong(false); }

  void wrong(bool isNull) {
    if (depth_ == 0) rootIsObject_ = false;
    if (depth_ == 1 && inEntries_) entriesAreObject_ = false;
    if (depth_ == 2) entries_.insert_or_assign(key_, std::nullopt);
    if (depth_ == 3) {
      if (field_ == Field::path) path_ = State::wrong;
      if (field_ == Field::text) text_ = State::wrong;
      if (field_ == Field::smartName) {
        // A null smart name is none.
        entry_.smartName.reset();
        smartName_ = isNull ? State::good : State::wrong;
      }
    }
  }

  std::map<std::string, std::optional<SearchIndexEntry>> entries_;
  SearchIndexEntry entry_;
  std::string key_;
  Field field_ = Field::other;
  State path_ = State::missing;
  State text_ = State::missing;
  State smartName_ = State::good;
  int depth_ = 0;
  int skipping_ = 0;
  bool inEntries_ = false;
  bool entriesAreObject_ = false;
  bool rootIsObject_ = true;
};

std::optional<CaptureSearchIndex> readIndex(std::string_view text) {
  EntriesReader reader;
  if (!Json::sax_parse(text.begin(), text.end(), &reader)) return std::nullopt;
  auto entries = reader.result();
  if (!entries) return std::nullopt;
  return CaptureSearchIndex(std::move(*entries));
}

// The entries of a file laid out as written here, read in one pass a block
// at a time: the file is tens of megabytes, and a copy of it all would cost
// more than reading it.
struct Scanned {
  ByteArena texts;
  std::map<std::string, IndexedCapture> entries;
  SearchWordsFile::Origin origin;
};

// None when the file is laid out otherwise; `error` tells when it could not
// be opened or read.
std::optional<Scanned> scanIndex(const std::filesystem::path& url, std::error_code& error) {
  std::size_t size = 0;
  const int fd = SmallFile::open(url, SearchIndexStore::largestFile, size, error);
  if (fd < 0) {
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) error.clear();
    return std::nullopt;
  }
  // The texts take no more room than the file: laid down in one buffer
  // sized once.
  Scanned scanned;
  scanned.texts.reserve(size);
  // Hashed as it is read, for the folded words kept beside it.
  ContentHash hash;
  const SearchIndexScanner::Source source = [&](char* into, std::size_t room) -> std::optional<std::size_t> {
    for (;;) {
      const ssize_t n = ::read(fd, into, room);
      if (n >= 0) {
        hash.add(std::string_view(into, static_cast<std::size_t>(n)));
        scanned.origin.size += static_cast<std::uint64_t>(n);
        // Grown past the cap while read: read no further.
        if (scanned.origin.size > SearchIndexStore::largestFile) {
          error = std::make_error_code(std::errc::file_too_large);
          return std::nullopt;
        }
        return static_cast<std::size_t>(n);
      }
      if (errno != EINTR) {
        error = {errno, std::generic_category()};
        return std::nullopt;
      }
    }
  };
  auto entries = SearchIndexScanner::entries(source, scanned.texts);
  ::close(fd);
  if (error || !entries) return std::nullopt;
  scanned.texts.shrinkToFit();
  scanned.entries = std::move(*entries);
  scanned.origin.hash = hash.value();
  return scanned;
}

// The folded words take a few times the room of the texts they come from;
// a file beyond that was never made from this index.
std::size_t wordsCap(std::uint64_t indexSize) {
  return std::size_t(std::min<std::uint64_t>(8 * indexSize + (1 << 20), AtomicFile::largestStoredFile));
}

// The index of what was scanned, its words read from the file beside it
// when that file was made from this one, else folded again and that file
// written afresh. Anything else in that file's place is moved aside first.
CaptureSearchIndex indexOf(Scanned scanned, const std::filesystem::path& wordsFile,
                           std::optional<StoredFileProblem>& problem, std::filesystem::path& problemFile) {
  StoredFile::Read read = StoredFile::read(wordsFile, wordsCap(scanned.origin.size));
  if (!problem && read.problem) {
    problem = read.problem;
    problemFile = wordsFile;
  }
  if (const auto& file = read.bytes)
    if (const auto words = SearchWordsFile::words(*file, scanned.origin))
      if (auto index = CaptureSearchIndex::withSavedWords(std::move(scanned.texts), std::move(scanned.entries), *words))
        return std::move(*index);
  CaptureSearchIndex index(std::move(scanned.texts), std::move(scanned.entries));
  // A failure costs only the next start's time.
  (void)AtomicFile::write(wordsFile, SearchWordsFile::framed(index.savedWords(), scanned.origin), 0600);
  return index;
}

// Writes the terms of `index` for the index file as it lies now. A failure
// costs only answers the next start gives at once: terms that don't fit the
// file are not used.
void writeTerms(const std::filesystem::path& url, const CaptureSearchIndex& index, std::uint64_t content) {
  if (const auto origin = SearchTerms::originOf(url))
    (void)AtomicFile::write(SearchTerms::beside(url), SearchTerms::framed(index, *origin, content), 0600);
}

// A file read by an earlier version, or whose terms a save cut short left
// behind, gets them now. Anything but a file in their place is moved aside
// first, as in the words' place.
CaptureSearchIndex withTerms(CaptureSearchIndex index, const std::filesystem::path& url, std::uint64_t content,
                             std::optional<StoredFileProblem>& problem, std::filesystem::path& problemFile) {
  if (const auto terms = SearchTerms::open(url); terms && terms->madeFrom() == content) return index;
  const std::filesystem::path terms = SearchTerms::beside(url);
  const StoredFile::Read read = StoredFile::read(terms, SearchTerms::largestFile);
  if (!problem && read.problem) {
    problem = read.problem;
    problemFile = terms;
  }
  if (!read.moveAsideBeforeSave) writeTerms(url, index, content);
  return index;
}

}  // namespace

CaptureSearchIndex SearchIndexStore::load() {
  problem_.reset();
  problemFile_ = url_;
  std::error_code error;
  if (auto scanned = scanIndex(url_, error)) {
    moveAsideBeforeSave_ = false;
    const std::uint64_t content = scanned->origin.hash;
    return withTerms(indexOf(std::move(*scanned), SearchWordsFile::beside(url_), problem_, problemFile_), url_,
                     content, problem_, problemFile_);
  }
  if (error) {
    StoredFile::Read aside = StoredFile::setAside(url_, error);
    problem_ = aside.problem;
    moveAsideBeforeSave_ = aside.moveAsideBeforeSave;
    return {};
  }
  // Laid out otherwise, or missing: read whole by the general reader.
  StoredFile::Read read = StoredFile::read(url_, largestFile);
  problem_ = read.problem;
  moveAsideBeforeSave_ = read.moveAsideBeforeSave;
  const auto& bytes = read.bytes;
  if (!bytes) return {};
  auto index = readIndex(*bytes);
  if (!index) {
    AtomicFile::moveAside(url_);
    return {};
  }
  return withTerms(std::move(*index), url_, ContentHash::of(*bytes), problem_, problemFile_);
}

std::error_code SearchIndexStore::save(const CaptureSearchIndex& index) {
  std::error_code error;
  if (url_.has_parent_path()) error = PrivateDirectory::makeMissing(url_.parent_path());
  if (error) return error;
  if (moveAsideBeforeSave_) {
    if ((error = AtomicFile::moveAside(url_)) && error != std::errc::no_such_file_or_directory) return error;
    moveAsideBeforeSave_ = false;
  }
  // Text read from the person's screenshots: private like the history.
  const std::string text = StoredJsonText::compact(index.toJson());
  if ((error = AtomicFile::write(url_, text, 0600))) return error;
  // A failure costs only the next start's time: a file beside it made from
  // another is not used.
  const SearchWordsFile::Origin origin = SearchWordsFile::originOf(text);
  (void)AtomicFile::write(SearchWordsFile::beside(url_), SearchWordsFile::framed(index.savedWords(), origin), 0600);
  writeTerms(url_, index, origin.hash);
  return {};
}

void SearchIndexStore::remove() const {
  std::error_code ignored;
  std::filesystem::remove(url_, ignored);
  std::filesystem::remove(SearchWordsFile::beside(url_), ignored);
  std::filesystem::remove(SearchTerms::beside(url_), ignored);
}

}  // namespace pictrove
