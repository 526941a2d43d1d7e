#pragma once
#include "App/Settings/SettingsForm.h"

namespace pictrove {

// The Capture tab: screenshots, window captures and full screen, then the
// optional capture features and the measure tools.
class CaptureSettingsView final : public SettingsForm {
  Q_OBJECT

 public:
  explicit CaptureSettingsView(AppModel& model);
};

}  // namespace pictrove
