#pragma once
// The answer to one request. Every failure an agent sees, from a helper or
// from the application, is one of these.
#include <cstddef>
#include <optional>
#include <string>

#include "Core/Agents/AgentExitCode.h"
#include "Core/Base/Json.h"

namespace pictrove {

struct AgentResult;

struct AgentWireResponse {
  // The largest encoded answer a helper reads (16 MiB): a capture's whole
  // text or ten matches fit many times over.
  static constexpr std::size_t maxBytes = std::size_t(16) << 20;

  bool ok = false;
  AgentExitCode code = AgentExitCode::failed;
  std::string output;  // the text the helper prints or returns

  // ok, code 0 and the result rendered as text or JSON.
  static AgentWireResponse success(const AgentResult& result, bool json);
  // "error: " and the message, or with `json` the compact object with "code"
  // and "error".
  static AgentWireResponse failure(AgentExitCode code, const std::string& message, bool json);

  friend bool operator==(const AgentWireResponse&, const AgentWireResponse&) = default;

  Json toJson() const;
  // Every member is required; a code outside 0 to 9 makes it unreadable.
  static std::optional<AgentWireResponse> fromJson(const Json& v);
};

}  // namespace pictrove
