#pragma once
// The search index file: compact JSON with sorted keys, and beside it the
// lookup made from it (SearchLookupFile), which a search reads in place.
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#include "Core/AI/CaptureSearchIndex.h"
#include "Core/AI/StoredSearchIndex.h"
#include "Core/Base/AtomicFile.h"
#include "Core/Base/StoredFile.h"

namespace pictrove {

class SearchIndexStore {
 public:
  // Up to some thousand characters of text a capture.
  static constexpr std::size_t largestFile = AtomicFile::largestStoredFile;

  explicit SearchIndexStore(std::filesystem::path url) : url_(std::move(url)) {}

  const std::filesystem::path& url() const { return url_; }

  // Never fails: a missing, unreadable or undecodable file gives the empty
  // index. A file that does not decode or can't be opened or read (no regular
  // file, past the cap) is moved aside, so that the next save does not
  // destroy it; when it can't be moved, the next save writes nothing.
  CaptureSearchIndex load();
  // The same, as the application holds it: the lookup beside the file when
  // it was made from the file as it is, else one made again from the file
  // (held in memory when none can be written).
  StoredSearchIndex open();
  // The lookup made again from the file, as `open` makes it.
  StoredSearchIndex rebuild();
  // What the last load found in the place of the file, or of the lookup
  // beside it, and moved aside, if anything; and which of them it was.
  const std::optional<StoredFileProblem>& problem() const { return problem_; }
  const std::filesystem::path& problemFile() const { return problemFile_; }

  // Creates the folder, then writes atomically; the old file stays on failure.
  // Writes nothing while a file that couldn't be read can't be moved aside.
  std::error_code save(const CaptureSearchIndex& index);
  // The same for the entries of an index by key.
  std::error_code saveEntries(const std::map<std::string, SearchIndexEntry>& entries);
  // The same for what a snapshot holds; `made` is the lookup written with
  // it, none when only the index file could be written. A base that can't
  // be read fails with io_error, and writes nothing.
  std::error_code save(const StoredSearchIndex::Snapshot& saved, StoredSearchIndex::Base& made);

  // Removes the file and the lookup beside it; a missing file or a failure
  // is ignored.
  void remove() const;

 private:
  std::error_code prepareSave();

  std::filesystem::path url_;
  bool moveAsideBeforeSave_ = false;
  std::optional<StoredFileProblem> problem_;
  std::filesystem::path problemFile_;
};

}  // namespace pictrove
