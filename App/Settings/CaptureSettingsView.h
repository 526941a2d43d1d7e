#pragma once
#include "App/Settings/SettingsForm.h"

namespace pictrove {

class AccessibilityProbe;

// The Capture tab: screenshots, window captures and full screen, then the
// optional capture features and the measure tools.
class CaptureSettingsView final : public SettingsForm {
  Q_OBJECT

 public:
  // `accessibility` says whether keys can be pressed and elements read here.
  CaptureSettingsView(AppState& state, DesktopBackend& desktop, AccessibilityProbe& accessibility);
};

}  // namespace pictrove
