#include "Core/Agents/AgentLogStore.h"

#include "Core/Base/AtomicFile.h"

namespace pictrove {

AgentLog AgentLogStore::load() const {
  auto bytes = AtomicFile::read(url_);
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

std::error_code AgentLogStore::save(const AgentLog& log) const {
  std::error_code error;
  if (url_.has_parent_path()) std::filesystem::create_directories(url_.parent_path(), error);
  if (error) return error;
  Json document = Json::object();
  json::put(document, "entries", log.entries);
  return AtomicFile::write(url_, json::dump(document));
}

}  // namespace pictrove
