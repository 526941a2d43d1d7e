/*
 * Stores the agent settings as one record, reads them back within their limits, and words the
 * refusals. Loading falls back to the defaults, which leave every switch off.
 */
#include "Core/Agents/AgentSettings.h"

#include "Core/Base/Rounding.h"

namespace pictrove {

Json AgentSettings::toJson() const {
  Json object = Json::object();
  json::put(object, "enabled", enabled);
  json::put(object, "commandLine", commandLine);
  json::put(object, "mcp", mcp);
  json::put(object, "requestsPerMinute", requestsPerMinute);
  json::put(object, "longestClip", longestClip);
  return object;
}

std::optional<AgentSettings> AgentSettings::fromJson(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  AgentSettings s;
  json::field(v, "enabled", s.enabled);
  json::field(v, "commandLine", s.commandLine);
  json::field(v, "mcp", s.mcp);
  // Read as 64 bits and clamped before the cast to int, so a stored 5000000000 becomes 60 instead
  // of wrapping. Both start from the defaults, which a missing key leaves in place.
  std::int64_t perMinute = s.requestsPerMinute, clip = s.longestClip;
  json::field(v, "requestsPerMinute", perMinute);
  json::field(v, "longestClip", clip);
  s.requestsPerMinute = static_cast<int>(Rounding::clamped(perMinute, 1, 60));
  s.longestClip = static_cast<int>(Rounding::clamped(clip, 1, 60));
  return s;
}

AgentSettings AgentSettings::load(const DefaultsStore& store) {
  if (auto stored = store.record(defaultsKey))
    if (auto decoded = fromJson(*stored)) return *decoded;
  return AgentSettings();
}

void AgentSettings::save(DefaultsStore& store) const { store.setRecord(defaultsKey, toJson()); }

std::optional<std::string> AgentSettings::refusal(AgentChannel channel) const {
  // The main switch comes first: while it is off, the answer names it and not the channel's own
  // switch.
  if (!enabled) return "Agents is off. Turn it on in Pictrove Settings, Agents.";
  if (channel == AgentChannel::commandLine && !commandLine)
    return "The command line tool is off. Turn it on in Pictrove Settings, Agents.";
  if (channel == AgentChannel::mcp && !mcp) return "The MCP server is off. Turn it on in Pictrove Settings, Agents.";
  return std::nullopt;
}

std::optional<std::string> AgentSettings::clipRefusal(double seconds) const {
  // A clip of exactly the limit passes. NaN compares false and so gets the refusal.
  if (seconds <= longestClip) return std::nullopt;
  return "Clips can be at most " + std::to_string(longestClip) + " seconds (Settings, Agents, Longest clip).";
}

}  // namespace pictrove
