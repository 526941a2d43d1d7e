#pragma once
#include <array>

#include "Core/Base/Json.h"

namespace pictrove {

struct ElementCapturePreferences {
  // The padding values the settings offer, in points.
  static constexpr std::array paddingChoices{0, 4, 8, 16, 32};
  static constexpr int maximumPadding = 200;

  bool enabled = false;
  // Points added around the element on every side.
  int padding = 0;

  friend bool operator==(const ElementCapturePreferences&, const ElementCapturePreferences&) = default;
  Json toJson() const;
  static std::optional<ElementCapturePreferences> fromJson(const Json& v);
};

}  // namespace pictrove
