#pragma once
#include <optional>
#include <vector>

#include "Core/Actions/ActionAvailability.h"
#include "Core/Actions/ActionCatalog.h"
#include "Core/Actions/ActionContext.h"
#include "Core/Actions/ActionPreferences.h"
#include "Core/Actions/AppAction.h"
#include "Core/Actions/PaletteItem.h"
#include "Core/SendToAgent/AgentDestination.h"

namespace pictrove::ActionRules {

// Whether `row` is offered in `context` and whether it can run there.
ActionAvailability availability(const AppAction& row, const ActionContext& context,
                                const ActionPreferences& preferences);

// The first requirement of `row` that `context` doesn't meet and that a
// setting can meet (the one its disabled row names); none when every one holds.
std::optional<ActionRequirement> unmetRequirement(const AppAction& row, const ActionContext& context);

// The palette rows for `context`, in table order, with Send to a Destination
// expanded into one row per destination and hidden rows left out.
std::vector<PaletteItem> items(const ActionContext& context, const ActionPreferences& preferences,
                               const std::vector<AgentDestination>& destinations,
                               const std::vector<AppAction>& catalog = ActionCatalog::all());

}  // namespace pictrove::ActionRules
