#pragma once
#include <optional>
#include <string>

#include "Core/Base/Json.h"

namespace pictrove {

// An application that events of a repro log were attributed to.
struct ReproApp {
  std::string name;
  std::optional<std::string> bundleID;
  std::optional<std::string> version;

  friend bool operator==(const ReproApp&, const ReproApp&) = default;

  Json toJson() const;
  // Strict: nullopt when "name" is missing or a member has the wrong type.
  static std::optional<ReproApp> fromJson(const Json& v);
};

}  // namespace pictrove
