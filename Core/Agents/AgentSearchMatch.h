#pragma once
// One hit of a capture search inside an agent result.
#include <optional>
#include <string>

#include "Core/Base/Date.h"
#include "Core/Base/Json.h"

namespace pictrove {

struct AgentSearchMatch {
  std::string file;
  std::optional<std::string> name;     // the smart name, when the capture has one
  std::optional<std::string> snippet;  // the passage of text the search returned
  Date date;

  friend bool operator==(const AgentSearchMatch&, const AgentSearchMatch&) = default;

  Json toJson() const;
  // "file" and "date" are required; "name" and "snippet" may be missing or null.
  static std::optional<AgentSearchMatch> fromJson(const Json& v);
};

}  // namespace pictrove
