/*
 * Writes a request as a JSON object and reads it back under the same five keys, so a key must
 * change in both functions together.
 */
#include "Core/Agents/AgentWireRequest.h"

namespace pictrove {

Json AgentWireRequest::toJson() const {
  Json object = Json::object();
  json::put(object, "token", token);
  json::put(object, "channel", channel);
  json::put(object, "client", client);
  json::put(object, "arguments", arguments);
  json::put(object, "workingDirectory", workingDirectory);
  return object;
}

std::optional<AgentWireRequest> AgentWireRequest::fromJson(const Json& v) {
  AgentWireRequest r;
  // The first member that can't be read ends the chain, and the partly filled request is dropped.
  if (!json::field(v, "token", r.token) || !json::field(v, "channel", r.channel) ||
      !json::field(v, "client", r.client) || !json::field(v, "arguments", r.arguments) ||
      !json::field(v, "workingDirectory", r.workingDirectory))
    return std::nullopt;
  return r;
}

}  // namespace pictrove
