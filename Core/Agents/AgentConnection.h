#pragma once
// What the application publishes as connection.json while its agent link runs.
#include <cstdint>
#include <optional>
#include <string>

#include "Core/Base/Json.h"

namespace pictrove {

struct AgentConnection {
  static constexpr std::int64_t currentVersion = 1;

  std::int64_t version = currentVersion;
  std::int32_t processID = 0;
  std::string appPath;
  std::string token;  // two random UUIDs, 72 characters, new at every start

  friend bool operator==(const AgentConnection&, const AgentConnection&) = default;

  Json toJson() const;
  // Every member is required; unknown members are ignored.
  static std::optional<AgentConnection> fromJson(const Json& v);
};

}  // namespace pictrove
