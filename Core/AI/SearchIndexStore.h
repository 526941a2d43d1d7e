#pragma once
// The search index file: compact JSON with sorted keys.
#include <filesystem>
#include <system_error>

#include "Core/AI/CaptureSearchIndex.h"

namespace pictrove {

class SearchIndexStore {
 public:
  explicit SearchIndexStore(std::filesystem::path url) : url_(std::move(url)) {}

  const std::filesystem::path& url() const { return url_; }

  // Never fails: a missing, unreadable or undecodable file gives the empty
  // index. A file that does not decode is moved aside first, so the next save
  // does not destroy it.
  CaptureSearchIndex load() const;

  // Creates the folder, then writes atomically; the old file stays on failure.
  std::error_code save(const CaptureSearchIndex& index) const;

  // Removes the file; a missing file or a failure is ignored.
  void remove() const;

 private:
  std::filesystem::path url_;
};

}  // namespace pictrove
