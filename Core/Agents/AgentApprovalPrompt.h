#pragma once
// The question put to the person before an agent request runs.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Agents/AgentCommand.h"
#include "Core/Agents/AgentScope.h"

namespace pictrove {

struct AgentApprovalPrompt {
  std::string title;
  std::string details;        // lines joined by line feeds
  bool offersAlways = false;  // only for a verified program and a request that may be remembered
  std::string alwaysTitle;

  // `client` is the normalised client name; `caller` the verified identity of
  // the program, absent when it could not be verified; `target` what the
  // request touches; `destination` where a file is saved, when one is.
  AgentApprovalPrompt(const AgentCommand& command, const std::string& client, const std::optional<std::string>& caller,
                      const AgentScope& scope, const std::string& target,
                      const std::optional<std::string>& destination);

  // One line of the question: control, line-break and unassigned characters
  // become spaces; longer than `limit` characters ends in "…".
  static std::string clean(std::string_view text, std::size_t limit);

  friend bool operator==(const AgentApprovalPrompt&, const AgentApprovalPrompt&) = default;
};

}  // namespace pictrove
