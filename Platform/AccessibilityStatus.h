#pragma once
// The session's switch that tells programs to expose their elements on the
// accessibility bus, as screen readers turn it on.
#include <optional>

namespace pictrove {

class AccessibilityStatus {
 public:
  virtual ~AccessibilityStatus() = default;
  // None when the session has no such switch.
  virtual std::optional<bool> isEnabled() = 0;
  virtual bool setEnabled(bool enabled) = 0;
};

}  // namespace pictrove
