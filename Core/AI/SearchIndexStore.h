#pragma once
// The search index file: compact JSON with sorted keys, and beside it the
// index's folded words, which spare a start folding every text again.
#include <filesystem>
#include <system_error>

#include "Core/AI/CaptureSearchIndex.h"

namespace pictrove {

class SearchIndexStore {
 public:
  explicit SearchIndexStore(std::filesystem::path url) : url_(std::move(url)) {}

  const std::filesystem::path& url() const { return url_; }

  // Never fails: a missing, unreadable or undecodable file gives the empty
  // index. A file that does not decode is moved aside first, one that can't be
  // opened or read before the next save, so that save does not destroy it.
  CaptureSearchIndex load();

  // Creates the folder, then writes atomically; the old file stays on failure.
  // Writes nothing while a file that couldn't be read can't be moved aside.
  std::error_code save(const CaptureSearchIndex& index);

  // Removes the file and the words beside it; a missing file or a failure is
  // ignored.
  void remove() const;

 private:
  std::filesystem::path url_;
  bool moveAsideBeforeSave_ = false;
};

}  // namespace pictrove
