#pragma once
// Which catalogue actions this build can carry out. An action whose feature
// is not here yet is offered disabled, saying so, and never runs; a feature
// that arrives takes its rows out of the table.
#include <optional>
#include <string>
#include <vector>

#include "Core/Actions/ActionAvailability.h"
#include "Core/Actions/ActionContext.h"
#include "Core/Actions/ActionPreferences.h"
#include "Core/Actions/AppAction.h"
#include "Core/Actions/PaletteItem.h"
#include "Core/SendToAgent/AgentDestination.h"

namespace pictrove {
class DesktopBackend;
}

namespace pictrove::ActionsInThisBuild {

// "Pinning isn't available in this build of Pictrove." for an action whose
// feature is missing; none for an action the runner carries out.
std::optional<std::string> missing(const ActionID& id);

// The sentence why the `desktop` we run on doesn't allow an action's
// feature (a Wayland desktop and Scrolling Capture); none where it does.
std::optional<std::string> withheldHere(const ActionID& id, const DesktopBackend& desktop);

// The catalogue's availability, then a missing feature, or one the desktop
// doesn't allow (given one), disables what would otherwise be offered.
ActionAvailability availability(const AppAction& row, const ActionContext& context,
                                const ActionPreferences& preferences, const DesktopBackend* desktop = nullptr);
std::vector<PaletteItem> items(const ActionContext& context, const ActionPreferences& preferences,
                               const std::vector<AgentDestination>& destinations,
                               const DesktopBackend* desktop = nullptr);

}  // namespace pictrove::ActionsInThisBuild
