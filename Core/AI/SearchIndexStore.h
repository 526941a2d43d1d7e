#pragma once
// The search index file: compact JSON with sorted keys, and beside it the
// index's folded words, which spare a start folding every text again, and
// its terms, which answer a search for a word it lacks before it is read.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <system_error>

#include "Core/AI/CaptureSearchIndex.h"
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
  // What the last load found in the place of the file, or of the words or
  // terms beside it, and moved aside, if anything; and which of them it was.
  const std::optional<StoredFileProblem>& problem() const { return problem_; }
  const std::filesystem::path& problemFile() const { return problemFile_; }

  // Creates the folder, then writes atomically; the old file stays on failure.
  // Writes nothing while a file that couldn't be read can't be moved aside.
  std::error_code save(const CaptureSearchIndex& index);

  // Removes the file and the words and terms beside it; a missing file or a
  // failure is ignored.
  void remove() const;

 private:
  std::filesystem::path url_;
  bool moveAsideBeforeSave_ = false;
  std::optional<StoredFileProblem> problem_;
  std::filesystem::path problemFile_;
};

}  // namespace pictrove
