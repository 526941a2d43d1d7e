/*
 * Gives each exit code its phrase for the help text and carries codes through JSON as plain
 * numbers.
 */
#include "Core/Agents/AgentExitCode.h"

namespace pictrove::AgentExitCodes {

std::string_view meaning(AgentExitCode code) {
  switch (code) {
    case AgentExitCode::ok: return "done";
    case AgentExitCode::failed: return "failed";
    case AgentExitCode::usage: return "usage error";
    case AgentExitCode::appNotRunning: return "Pictrove isn't running";
    case AgentExitCode::turnedOff: return "Agents, the command line tool or the MCP server is off";
    case AgentExitCode::denied: return "the person denied the request";
    case AgentExitCode::limit: return "too many requests, or a clip longer than allowed";
    case AgentExitCode::featureOff: return "a needed feature is off in Settings (AI, or Before and after pairs)";
    case AgentExitCode::timedOut: return "no answer in time";
    case AgentExitCode::busy: return "busy with another agent request";
  }
  // Reached only by a value outside the enumeration, since every named code returns above.
  return {};
}

Json toJson(AgentExitCode code) { return rawValue(code); }

std::optional<AgentExitCode> fromJson(const Json& v) {
  // A number written as 3.0 is stored as floating point and is refused, even though its value is
  // whole.
  if (!v.is_number_integer()) return std::nullopt;
  // Unsigned values are compared before the conversion to a signed type, so a number beyond the
  // signed range is judged by its real size.
  if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= 9 ? fromRawValue(v.get<std::int64_t>()) : std::nullopt;
  return fromRawValue(v.get<std::int64_t>());
}

}  // namespace pictrove::AgentExitCodes
