/*
 * Holds the settings of the optional capture modes, all off by default, with their JSON conversion
 * and memberwise equality.
 */
#pragma once
#include "Core/Base/Json.h"

namespace pictrove {

struct CaptureModePreferences {
  bool scrolling = false;
  // Seconds before a capture: 0 (off), 3, 5 or 10.
  int selfTimer = 0;
  bool captureText = false;
  bool captureBar = false;

  friend bool operator==(const CaptureModePreferences&, const CaptureModePreferences&) = default;
  Json toJson() const;
  // Gives nullopt only when the value is not a JSON object.
  static std::optional<CaptureModePreferences> fromJson(const Json& v);
};

}  // namespace pictrove
