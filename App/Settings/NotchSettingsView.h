#pragma once
#include "App/Settings/SettingsForm.h"

namespace pictrove {

// The Quick Access tab: the corner the cards stack in and how long they stay.
class QuickAccessSettingsView final : public SettingsForm {
  Q_OBJECT

 public:
  QuickAccessSettingsView(AppState& state, DesktopBackend& desktop);
};

}  // namespace pictrove
