#pragma once
// Which catalogue actions this build can carry out here. An action whose
// feature is not here yet, or that this desktop or this copy of Pictrove
// can't run now, is offered disabled, saying so, and never runs.
#include <functional>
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

// Why an action can't run here though the catalogue offers it (what the
// desktop withholds, an update check that can't run); none where it can.
using NotHere = std::function<std::optional<std::string>(const ActionID&)>;

// The catalogue's availability, then a missing feature or `notHere` (when
// given) disables what would otherwise be offered.
ActionAvailability availability(const AppAction& row, const ActionContext& context,
                                const ActionPreferences& preferences, const NotHere& notHere = nullptr);
std::vector<PaletteItem> items(const ActionContext& context, const ActionPreferences& preferences,
                               const std::vector<AgentDestination>& destinations, const NotHere& notHere = nullptr);

}  // namespace pictrove::ActionsInThisBuild
