/*
 * Converts a connection record to JSON and back under the same four member names, so a key renamed
 * in one direction must be renamed in the other.
 */
#include "Core/Agents/AgentConnection.h"

namespace pictrove {

Json AgentConnection::toJson() const {
  Json object = Json::object();
  json::put(object, "version", version);
  json::put(object, "processID", static_cast<std::int64_t>(processID));
  json::put(object, "appPath", appPath);
  json::put(object, "token", token);
  return object;
}

std::optional<AgentConnection> AgentConnection::fromJson(const Json& v) {
  AgentConnection c;
  int pid = 0;
  // The first member that can't be read ends the chain, and the partly filled record is dropped.
  if (!json::field(v, "version", c.version) || !json::field(v, "processID", pid) ||
      !json::field(v, "appPath", c.appPath) || !json::field(v, "token", c.token))
    return std::nullopt;
  c.processID = pid;
  return c;
}

}  // namespace pictrove
