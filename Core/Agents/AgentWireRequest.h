#pragma once
// One request a helper writes for the application.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Core/Agents/AgentChannel.h"
#include "Core/Base/Json.h"

namespace pictrove {

struct AgentWireRequest {
  // The largest encoded request the link carries (32 KiB).
  static constexpr std::size_t maxBytes = 32768;

  std::string token;
  AgentChannel channel = AgentChannel::commandLine;
  std::string client;
  std::vector<std::string> arguments;  // the request words, --json included
  std::string workingDirectory;

  friend bool operator==(const AgentWireRequest&, const AgentWireRequest&) = default;

  Json toJson() const;
  // Every member is required; unknown members are ignored.
  static std::optional<AgentWireRequest> fromJson(const Json& v);
};

}  // namespace pictrove
