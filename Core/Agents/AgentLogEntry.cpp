/*
 * Turns a log entry into a JSON object and back. Reading fills a local entry and gives it out only
 * once the required members, the date and any file have been read, so a caller gets a complete
 * entry or nothing.
 */
#include "Core/Agents/AgentLogEntry.h"

namespace pictrove {

Json AgentLogEntry::toJson() const {
  Json object = Json::object();
  json::put(object, "id", id);
  object["date"] = Iso8601::toJson(date);
  json::put(object, "client", client);
  json::put(object, "action", action);
  json::put(object, "target", target);
  json::put(object, "file", file);
  json::put(object, "redacted", redacted);
  json::put(object, "outcome", outcome);
  return object;
}

std::optional<AgentLogEntry> AgentLogEntry::fromJson(const Json& v) {
  AgentLogEntry e;
  const Json* date = json::member(v, "date");
  if (date == nullptr || !json::field(v, "id", e.id) || !json::field(v, "client", e.client) ||
      !json::field(v, "action", e.action) || !json::field(v, "target", e.target) ||
      !json::field(v, "redacted", e.redacted) || !json::field(v, "outcome", e.outcome))
    return std::nullopt;
  auto parsed = Iso8601::fromJson(*date);
  if (!parsed) return std::nullopt;
  e.date = *parsed;
  // An absent file and a null one both mean no file, but a value that can't be read as a string
  // rejects the entire entry.
  if (const Json* file = json::member(v, "file"); file != nullptr && !file->is_null()) {
    std::string path;
    if (!json::read(*file, path)) return std::nullopt;
    e.file = std::move(path);
  }
  return e;
}

}  // namespace pictrove
