#pragma once
// The request log's file: {"entries": [...]}, compact, newest first.
#include <filesystem>
#include <system_error>

#include "Core/Agents/AgentLog.h"

namespace pictrove {

class AgentLogStore {
 public:
  explicit AgentLogStore(std::filesystem::path url) : url_(std::move(url)) {}

  const std::filesystem::path& url() const { return url_; }

  // Never fails. A missing file reads as empty; a file that is not a log at all
  // is moved aside first, and one that can't be opened or read is moved aside
  // before the next save. Unreadable entries are skipped, so one bad entry does
  // not lose the others. The cap is not applied here; the next add trims.
  AgentLog load();

  // Creates the folder, then writes atomically, mode 0600. Writes nothing
  // while a file that couldn't be read can't be moved aside.
  std::error_code save(const AgentLog& log);

 private:
  std::filesystem::path url_;
  bool moveAsideBeforeSave_ = false;
};

}  // namespace pictrove
