#pragma once
#include <optional>

#include "App/Settings/SettingsTab.h"
#include "Core/Actions/ActionRequirement.h"

namespace pictrove {

// The Settings tab whose switch meets `requirement`, as its disabled row's
// sentence names it; none where no setting does (no capture yet, an empty
// clipboard).
std::optional<SettingsTab> settingsTab(ActionRequirement requirement);

}  // namespace pictrove
