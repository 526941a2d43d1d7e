#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <system_error>

#include "Core/Base/StoredFile.h"
#include "Core/History/CaptureHistory.h"

namespace pictrove {

// The history file, "History.json": {"entries": [...]}, keys sorted, pretty
// printed, "/" written as "\/".
//
// Loading reads entry by entry: an entry this version cannot read (one a newer
// version wrote, say) is left out and the others are kept. When anything was
// left out, or the file could not be parsed, the file is moved aside to
// "History.json.unreadable" before the next save writes a new one, so nothing
// that was stored is destroyed; one that could not be opened or read at all
// (no regular file, past the cap, no access) is moved aside as it is found.
class HistoryStore {
 public:
  // Some hundred bytes an entry: room for a history of hundreds of
  // thousands of captures.
  static constexpr std::size_t largestFile = std::size_t(256) << 20;

  explicit HistoryStore(std::filesystem::path url) : url_(std::move(url)) {}

  const std::filesystem::path& url() const { return url_; }

  // Never fails: a missing or unreadable file gives an empty history.
  CaptureHistory load();
  // What the last load found in the file's place and moved aside, if anything.
  const std::optional<StoredFileProblem>& problem() const { return problem_; }

  // Creates the folder when needed and replaces the file atomically. Reports
  // the error of creating the folder, of moving an unreadable file aside or of
  // writing; on an error the old file is left as it was.
  std::error_code save(const CaptureHistory& history);

  // The history file's text.
  static std::string encode(const CaptureHistory& history);

 private:
  std::filesystem::path url_;
  bool moveAsideBeforeSave_ = false;
  std::optional<StoredFileProblem> problem_;
};

}  // namespace pictrove
