#pragma once
// The answer of one performed agent command and its two renderings: labelled
// text lines for people and scripts, pretty JSON for agents and --json.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Agents/AgentCaptureLabel.h"
#include "Core/Agents/AgentSearchMatch.h"
#include "Core/Settings/CaptureKind.h"
#include "Core/Base/Date.h"
#include "Core/Base/Json.h"

namespace pictrove {

struct AgentResult {
  AgentResult() = default;
  explicit AgentResult(std::string action) : action(std::move(action)) {}

  std::string action;  // the command's name, as AgentAction::name() gives it
  std::optional<std::string> file;
  std::optional<CaptureKind> kind;
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
  std::optional<Date> date;
  std::optional<bool> redacted;
  std::optional<std::int64_t> hiddenAreas;
  std::optional<AgentCaptureLabel> label;
  std::optional<std::string> text;
  std::optional<std::vector<AgentSearchMatch>> matches;
  std::optional<std::string> note;
  std::optional<std::string> markdown;

  // Text lines (no line feed after the last) or pretty JSON; never fails.
  std::string rendered(bool json) const;

  // Compact JSON with sorted keys and plain slashes; "{}" when it cannot be
  // written.
  static std::string jsonString(const nlohmann::json& object);

  friend bool operator==(const AgentResult&, const AgentResult&) = default;

  Json toJson() const;
  // "action" is required; every other member may be missing or null.
  static std::optional<AgentResult> fromJson(const Json& v);
};

}  // namespace pictrove
