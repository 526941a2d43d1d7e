#pragma once
// The result code of every answer to an agent, and the command-line tool's
// exit status. In JSON a code is its number.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "Core/Base/Json.h"

namespace pictrove {

enum class AgentExitCode : std::int32_t {
  ok = 0,
  failed = 1,
  usage = 2,
  appNotRunning = 3,
  turnedOff = 4,
  denied = 5,
  limit = 6,
  featureOff = 7,
  timedOut = 8,
  busy = 9,
};

namespace AgentExitCodes {

inline constexpr std::array allCases{
    AgentExitCode::ok,     AgentExitCode::failed,    AgentExitCode::usage,    AgentExitCode::appNotRunning,
    AgentExitCode::turnedOff, AgentExitCode::denied, AgentExitCode::limit,    AgentExitCode::featureOff,
    AgentExitCode::timedOut,  AgentExitCode::busy};

constexpr std::int32_t rawValue(AgentExitCode code) { return static_cast<std::int32_t>(code); }

// The code for 0 to 9; nothing for any other value.
constexpr std::optional<AgentExitCode> fromRawValue(std::int64_t raw) {
  if (raw < 0 || raw > 9) return std::nullopt;
  return static_cast<AgentExitCode>(raw);
}

// What the code means, as the general help lists it.
std::string_view meaning(AgentExitCode code);

Json toJson(AgentExitCode code);
// Only an integer from 0 to 9 decodes.
std::optional<AgentExitCode> fromJson(const Json& v);

}  // namespace AgentExitCodes
}  // namespace pictrove

template <>
struct std::hash<pictrove::AgentExitCode> {
  std::size_t operator()(pictrove::AgentExitCode code) const noexcept {
    return std::hash<std::int32_t>{}(static_cast<std::int32_t>(code));
  }
};
