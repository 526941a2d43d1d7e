#pragma once
#include "Platform/AccessibilityProbe.h"

namespace pictrove {

// X11 with the AT-SPI bus asked on the session bus.
class DesktopAccessibilityProbe final : public AccessibilityProbe {
 public:
  bool canPostEvents() const override { return true; }
  bool elementsAnswer() const override;
};

}  // namespace pictrove
