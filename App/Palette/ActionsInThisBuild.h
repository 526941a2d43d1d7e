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

namespace pictrove::ActionsInThisBuild {

// "Pinning isn't available in this build of Pictrove." for an action whose
// feature is missing; none for an action the runner carries out.
std::optional<std::string> missing(const ActionID& id);

// The catalogue's availability, then a missing feature disables what would
// otherwise be offered.
ActionAvailability availability(const AppAction& row, const ActionContext& context,
                                const ActionPreferences& preferences);
std::vector<PaletteItem> items(const ActionContext& context, const ActionPreferences& preferences,
                               const std::vector<AgentDestination>& destinations);

}  // namespace pictrove::ActionsInThisBuild
