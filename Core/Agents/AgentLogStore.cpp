#include "Core/Agents/AgentLogStore.h"

#include "Core/Base/AtomicFile.h"
#include "Core/Base/StoredFile.h"

namespace pictrove {

AgentLog AgentLogStore::load() {
  StoredFile::Read read = StoredFile::read(url_, largestFile);
  problem_ = read.problem;
  moveAsideBeforeSave_ = read.moveAsideBeforeSave;
  auto& bytes = read.bytes;
  if (!bytes) return {};
  auto document = json::parse(*bytes);
  std::vector<AgentLogEntry> entries;
  const Json* list = document ? json::member(*document, "entries") : nullptr;
  if (list == nullptr || !json::readEach(*list, entries)) {
    AtomicFile::moveAside(url_);
    return {};
  }
  AgentLog log;
  log.entries = std::move(entries);
  return log;
}

std::error_code AgentLogStore::save(const AgentLog& log) {
  std::error_code error;
  if (url_.has_parent_path()) std::filesystem::create_directories(url_.parent_path(), error);
  if (error) return error;
  if (moveAsideBeforeSave_) {
    if ((error = AtomicFile::moveAside(url_)) && error != std::errc::no_such_file_or_directory) return error;
    moveAsideBeforeSave_ = false;
  }
  Json document = Json::object();
  json::put(document, "entries", log.entries);
  // Who asked for what, and when: private like the history.
  return AtomicFile::write(url_, json::dump(document), 0600);
}

}  // namespace pictrove
