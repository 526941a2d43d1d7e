#include "Core/AI/SearchIndexStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <map>

#include "Core/AI/SearchIndexScanner.h"
#include "Core/AI/SearchLookupWriter.h"
#include "Core/Base/AtomicFile.h"
#include "Core/Base/AtomicStream.h"
#include "Core/Base/ContentHash.h"
#include "Core/Base/PrivateDirectory.h"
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

// The file read a block at a time, hashed as it is read when `hash` is
// given; `error` tells when it could not be read, past the cap included.
SearchIndexScanner::Source blocksOf(int fd, ContentHash* hash, std::uint64_t& size, std::error_code& error) {
  return [fd, hash, &size, &error](char* into, std::size_t room) -> std::optional<std::size_t> {
    for (;;) {
      const ssize_t n = ::read(fd, into, room);
      if (n >= 0) {
        if (hash) hash->add(std::string_view(into, static_cast<std::size_t>(n)));
        size += static_cast<std::uint64_t>(n);
        // Grown past the cap while read: read no further.
        if (size > SearchIndexStore::largestFile) {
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
}

// The entries of a file laid out as written here, read in one pass a block
// at a time: the file is tens of megabytes, and a copy of it all would cost
// more than reading it. None when the file is laid out otherwise; `error`
// tells when it could not be opened or read.
std::optional<CaptureSearchIndex> scanIndex(const std::filesystem::path& url, std::error_code& error) {
  std::size_t size = 0;
  const int fd = SmallFile::open(url, SearchIndexStore::largestFile, size, error);
  if (fd < 0) {
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) error.clear();
    return std::nullopt;
  }
  // The texts take no more room than the file: laid down in one buffer
  // sized once.
  ByteArena texts;
  texts.reserve(size);
  std::uint64_t read = 0;
  auto entries = SearchIndexScanner::entries(blocksOf(fd, nullptr, read, error), texts);
  ::close(fd);
  if (error || !entries) return std::nullopt;
  texts.shrinkToFit();
  return CaptureSearchIndex(std::move(texts), std::move(*entries));
}

// Old files beside the index that nothing reads any more.
void removeOldFiles(const std::filesystem::path& url) {
  for (const char* extension : {".words", ".terms"}) {
    const std::filesystem::path old = std::filesystem::path(url).replace_extension(extension);
    struct stat info {};
    if (::lstat(old.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(old.c_str());
  }
}

// One entry as the writers take it.
struct Written {
  std::string_view key;
  std::string_view path;
  std::optional<std::string_view> smartName;
  std::string_view text;
  // Its text's words as the base holds them, when it comes from there.
  std::optional<std::string_view> words;
};

// Writes the index file, whose entries `each` hands over in the order of
// their keys, and the lookup beside it. The index file is written first:
// a lookup that doesn't fit it is never used. `made` is the lookup opened,
// none when only the index file could be written.
std::error_code writeBoth(const std::filesystem::path& url,
                          const std::function<bool(const std::function<void(const Written&)>&)>& each,
                          SearchLookupFile::Reader* from, StoredSearchIndex::Base& made) {
  made.reset();
  std::error_code error;
  auto json = AtomicStream::create(url, 0600, error);
  if (!json) return error;
  std::error_code lookupError;
  const std::filesystem::path lookupFile = SearchLookupFile::beside(url);
  auto lookup = SearchLookupWriter::create(lookupFile, lookupError);
  ContentHash hash;
  const auto append = [&](std::string_view bytes) {
    hash.add(bytes);
    json->append(bytes);
  };
  append("{\"entries\":{");
  bool first = true;
  std::string member, key, path, name, text;
  const bool whole = each([&](const Written& entry) {
    // The lookup holds each string as the file reads it back.
    member.clear();
    if (!first) member += ',';
    first = false;
    member += StoredJsonText::string(entry.key, &key);
    member += ":{\"path\":";
    member += StoredJsonText::string(entry.path, &path);
    if (entry.smartName) {
      member += ",\"smartName\":";
      member += StoredJsonText::string(*entry.smartName, &name);
    }
    member += ",\"text\":";
    member += StoredJsonText::string(entry.text, &text);
    member += '}';
    append(member);
    if (!lookup) return;
    const std::optional<std::string_view> smartName =
        entry.smartName ? std::optional<std::string_view>(name) : std::nullopt;
    if (entry.words && text == entry.text)
      lookup->add(key, path, smartName, text, *from, *entry.words);
    else
      lookup->add(key, path, smartName, text);
  });
  if (!whole) return std::make_error_code(std::errc::io_error);
  append("}}");
  if ((error = json->finish())) return error;
  const auto origin = SearchLookupFile::originOf(url);
  // Replaced by another writer already: the lookup would name its file.
  if (!lookup || !origin || origin->device != json->device() || origin->inode != json->inode()) return {};
  if (lookup->finish(*origin, hash.value())) return {};
  std::error_code ignored;
  made = SearchLookupFile::open(lookupFile, *origin, ignored);
  return {};
}

}  // namespace

CaptureSearchIndex SearchIndexStore::load() {
  problem_.reset();
  problemFile_ = url_;
  std::error_code error;
  if (auto index = scanIndex(url_, error)) {
    moveAsideBeforeSave_ = false;
    return std::move(*index);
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
  return std::move(*index);
}

StoredSearchIndex SearchIndexStore::open() {
  problem_.reset();
  problemFile_ = url_;
  std::error_code error;
  if (auto base = SearchLookupFile::open(url_, error)) {
    moveAsideBeforeSave_ = false;
    return StoredSearchIndex(std::move(base));
  }
  // Something in the lookup's place that can't be read is moved aside.
  const std::filesystem::path lookupFile = SearchLookupFile::beside(url_);
  if (error) {
    StoredFile::Read aside = StoredFile::setAside(lookupFile, error);
    problem_ = aside.problem;
    problemFile_ = lookupFile;
  }
  return rebuild();
}

StoredSearchIndex SearchIndexStore::rebuild() {
  const std::optional<StoredFileProblem> lookupProblem = problem_;
  const std::filesystem::path lookupFile = SearchLookupFile::beside(url_);
  std::error_code error;
  std::size_t size = 0;
  const int fd = SmallFile::open(url_, largestFile, size, error);
  if (fd < 0) {
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) {
      moveAsideBeforeSave_ = false;
      return {};
    }
    StoredFile::Read aside = StoredFile::setAside(url_, error);
    problem_ = aside.problem;
    problemFile_ = url_;
    moveAsideBeforeSave_ = aside.moveAsideBeforeSave;
    return {};
  }
  removeOldFiles(url_);
  const auto origin = SearchLookupFile::originOf(fd);
  // Laid out as written here, the file is taken entry by entry into the
  // lookup, without holding it.
  if (origin) {
    if (auto writer = SearchLookupWriter::create(lookupFile, error)) {
      ContentHash hash;
      std::uint64_t read = 0;
      std::string lastKey;
      bool any = false, ordered = true;
      const bool scanned = SearchIndexScanner::each(
          blocksOf(fd, &hash, read, error), [&](std::string_view key, const IndexedCapture& entry, std::string_view text) {
            if (any && key <= lastKey) return ordered = false;
            any = true;
            lastKey.assign(key);
            writer->add(key, entry.path, entry.smartName ? std::optional<std::string_view>(*entry.smartName) : std::nullopt,
                        text);
            return true;
          });
      if (scanned && !error && ordered && SearchLookupFile::originOf(fd) == origin &&
          !writer->finish(*origin, hash.value())) {
        ::close(fd);
        moveAsideBeforeSave_ = false;
        std::error_code ignored;
        if (auto base = SearchLookupFile::open(lookupFile, *origin, ignored)) return StoredSearchIndex(std::move(base));
      }
    }
  }
  ::close(fd);
  // Laid out otherwise, or no lookup could be written: read whole, and
  // held in memory when no lookup can be made of it.
  const auto before = SearchLookupFile::originOf(url_);
  CaptureSearchIndex index = load();
  if (!problem_) problem_ = lookupProblem;
  const auto entries = index.entries();
  if (before && SearchLookupFile::originOf(url_) == before)
    if (auto writer = SearchLookupWriter::create(lookupFile, error)) {
      for (const auto& [key, entry] : entries)
        writer->add(key, entry.path, entry.smartName ? std::optional<std::string_view>(*entry.smartName) : std::nullopt,
                    entry.text);
      std::error_code ignored;
      if (!writer->finish(*before, 0))
        if (auto base = SearchLookupFile::open(lookupFile, *before, ignored)) return StoredSearchIndex(std::move(base));
    }
  return StoredSearchIndex(entries);
}

std::error_code SearchIndexStore::prepareSave() {
  std::error_code error;
  if (url_.has_parent_path()) error = PrivateDirectory::makeMissing(url_.parent_path());
  if (error) return error;
  if (moveAsideBeforeSave_) {
    if ((error = AtomicFile::moveAside(url_)) && error != std::errc::no_such_file_or_directory) return error;
    moveAsideBeforeSave_ = false;
  }
  removeOldFiles(url_);
  return {};
}

std::error_code SearchIndexStore::save(const CaptureSearchIndex& index) { return saveEntries(index.entries()); }

std::error_code SearchIndexStore::saveEntries(const std::map<std::string, SearchIndexEntry>& entries) {
  if (auto error = prepareSave()) return error;
  StoredSearchIndex::Base made;
  // Text read from the person's screenshots: private like the history.
  return writeBoth(
      url_,
      [&](const std::function<void(const Written&)>& visit) {
        for (const auto& [key, entry] : entries)
          visit(Written{key, entry.path,
                        entry.smartName ? std::optional<std::string_view>(*entry.smartName) : std::nullopt, entry.text,
                        std::nullopt});
        return true;
      },
      nullptr, made);
}

std::error_code SearchIndexStore::save(const StoredSearchIndex::Snapshot& saved, StoredSearchIndex::Base& made) {
  made.reset();
  if (auto error = prepareSave()) return error;
  bool damaged = false;
  const auto write = [&](const StoredSearchIndex::Snapshot& snapshot) {
    std::optional<SearchLookupFile::Reader> reader;
    if (snapshot.base) reader.emplace(*snapshot.base);
    return writeBoth(
        url_,
        [&](const std::function<void(const Written&)>& visit) {
          std::string text;
          snapshot.each([&](const StoredSearchIndex::Source& source) {
            // A table of the base that doesn't check out reads as empty.
            if (damaged || (snapshot.base && snapshot.base->damaged())) {
              damaged = true;
              return;
            }
            if (source.text) {
              visit(Written{source.key, source.path, source.smartName, *source.text, std::nullopt});
              return;
            }
            const auto read = reader->text(source.doc);
            if (read) text.assign(*read);
            const auto words = read ? reader->words(source.doc) : std::nullopt;
            if (!read || !words) {
              damaged = true;
              return;
            }
            visit(Written{source.key, source.path, source.smartName, text, words->text});
          });
          damaged = damaged || (snapshot.base && snapshot.base->damaged());
          return !damaged;
        },
        reader ? &*reader : nullptr, made);
  };
  std::error_code error = write(saved);
  if (!damaged) return error;
  // The lookup it was made over was cut short or written over since: made
  // again from the index file, with the same changes over it.
  damaged = false;
  const StoredSearchIndex again = StoredSearchIndex::withChanges(rebuild(), saved);
  return write(*again.snapshot());
}

void SearchIndexStore::remove() const {
  std::error_code ignored;
  std::filesystem::remove(url_, ignored);
  std::filesystem::remove(SearchLookupFile::beside(url_), ignored);
  removeOldFiles(url_);
}

}  // namespace pictrove
