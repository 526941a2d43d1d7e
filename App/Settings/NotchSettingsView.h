#pragma once
#include "App/Settings/SettingsForm.h"

namespace pictrove {

// The Quick Access tab: the corner the cards stack in, how long they stay,
// and the notch, which no X11 display has.
class QuickAccessSettingsView final : public SettingsForm {
  Q_OBJECT

 public:
  QuickAccessSettingsView(AppState& state, DesktopBackend* desktop);
};

}  // namespace pictrove
