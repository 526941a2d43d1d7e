#pragma once
// The request log's file: {"entries": [...]}, compact, newest first.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>

#include "Core/Agents/AgentLog.h"
#include "Core/Base/StoredFile.h"

namespace pictrove {

class AgentLogStore {
 public:
  // Two hundred entries of a few lines each, with room to spare.
  static constexpr std::size_t largestFile = std::size_t(16) << 20;

  explicit AgentLogStore(std::filesystem::path url) : url_(std::move(url)) {}

  const std::filesystem::path& url() const { return url_; }

  // Never fails. A missing file reads as empty; a file that is not a log at all
  // is moved aside first, and one that can't be opened or read (or is no
  // regular file, or is past the cap) is moved aside at once. Unreadable entries are skipped, so one bad entry does
  // not lose the others. The cap is not applied here; the next add trims.
  AgentLog load();
  // What the last load found in the file's place and moved aside, if anything.
  const std::optional<StoredFileProblem>& problem() const { return problem_; }

  // Creates the folder, then writes atomically, mode 0600. Writes nothing
  // while a file that couldn't be read can't be moved aside.
  std::error_code save(const AgentLog& log);

 private:
  struct Encoded {
    AgentLogEntry entry;
    std::string text;
  };

  std::filesystem::path url_;
  bool moveAsideBeforeSave_ = false;
  // Each entry's text from the save before: the whole log is written again
  // for every request, and all but the newest entry are written as they were.
  std::unordered_map<Uuid, Encoded> encoded_;
  std::optional<StoredFileProblem> problem_;
};

}  // namespace pictrove
