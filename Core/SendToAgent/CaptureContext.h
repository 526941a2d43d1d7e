#pragma once
#include <optional>
#include <string>

#include "Core/Base/Date.h"
#include "Core/Base/Json.h"

namespace pictrove {

// What was in front when a capture was taken; kept in memory per capture file.
struct CaptureContext {
  std::optional<std::string> appName;
  std::optional<std::string> bundleIdentifier;
  std::optional<std::string> windowTitle;
  Date date;

  friend bool operator==(const CaptureContext&, const CaptureContext&) = default;

  Json toJson() const;
  // Needs "date".
  static std::optional<CaptureContext> fromJson(const Json& v);
};

}  // namespace pictrove
