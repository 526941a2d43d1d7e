#pragma once
// The person's switches and limits for agents, kept under "agents.v1" apart
// from the main settings record, and the refusals they word.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Agents/AgentChannel.h"
#include "Core/Base/DefaultsStore.h"
#include "Core/Base/Json.h"

namespace pictrove {

struct AgentSettings {
  static constexpr std::string_view defaultsKey = "agents.v1";
  static constexpr std::array requestsPerMinuteChoices{2, 6, 12, 30};
  static constexpr std::array longestClipChoices{10, 30, 60};

  bool enabled = false;
  bool commandLine = false;
  bool mcp = false;
  int requestsPerMinute = 6;  // for all agents together
  int longestClip = 30;       // seconds

  // The defaults when nothing readable is stored.
  static AgentSettings load(const DefaultsStore& store);
  void save(DefaultsStore& store) const;

  // The sentence that refuses a request on `channel`, or nothing.
  std::optional<std::string> refusal(AgentChannel channel) const;
  // The sentence that refuses a clip of that length, or nothing.
  std::optional<std::string> clipRefusal(double seconds) const;

  friend bool operator==(const AgentSettings&, const AgentSettings&) = default;

  Json toJson() const;
  // Key by key: a missing or wrong value gives that key's default; the two
  // numbers are kept within 1 to 60. Only a non-object fails.
  static std::optional<AgentSettings> fromJson(const Json& v);
};

}  // namespace pictrove
