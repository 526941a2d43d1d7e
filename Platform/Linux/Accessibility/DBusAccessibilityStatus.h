#pragma once
#include "Platform/AccessibilityStatus.h"

namespace pictrove {

// The `IsEnabled` property of `org.a11y.Status` on the session bus.
class DBusAccessibilityStatus final : public AccessibilityStatus {
 public:
  std::optional<bool> isEnabled() override;
  bool setEnabled(bool enabled) override;
};

}  // namespace pictrove
