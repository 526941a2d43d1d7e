/*
 * Decides whether a catalogue row is hidden, disabled with a reason or enabled, and builds the
 * palette rows from that. availability runs its tests in a fixed order and the first that fails
 * settles the answer. unmetRequirement repeats its requirement loop, so the two have to change
 * together.
 */
#include "Core/Actions/ActionRules.h"

namespace pictrove::ActionRules {

ActionAvailability availability(const AppAction& row, const ActionContext& context,
                                const ActionPreferences& preferences) {
  if (!row.listed || !preferences.isOn(row.id) || !row.surfaces.contains(context.surface))
    return ActionAvailability::hidden();
  if (row.input != ActionInput::nothing) {
    // This must come before the tests below, which dereference the subject.
    if (!context.subject) return ActionAvailability::disabled("There is no capture yet.");
    if (row.input == ActionInput::recording && *context.subject != CaptureKind::recording)
      return ActionAvailability::hidden();
    if (row.input == ActionInput::screenshot && *context.subject == CaptureKind::recording)
      return ActionAvailability::hidden();
  }
  for (ActionRequirement requirement : row.requirements) {
    if (context.met.contains(requirement)) continue;
    // Only the first unmet requirement counts: with paused and then search unmet the row is
    // hidden, in the reverse order it is disabled with the sentence for search.
    auto reason = unmetReason(requirement);
    return reason ? ActionAvailability::disabled(std::string(*reason)) : ActionAvailability::hidden();
  }
  return ActionAvailability::enabled();
}

std::optional<ActionRequirement> unmetRequirement(const AppAction& row, const ActionContext& context) {
  for (ActionRequirement requirement : row.requirements) {
    if (context.met.contains(requirement)) continue;
    if (unmetReason(requirement)) return requirement;
    // The search ends here because availability hides the row at this point, even if a later
    // requirement has a sentence.
    return std::nullopt;
  }
  return std::nullopt;
}

std::vector<PaletteItem> items(const ActionContext& context, const ActionPreferences& preferences,
                               const std::vector<AgentDestination>& destinations,
                               const std::vector<AppAction>& catalog) {
  std::vector<PaletteItem> out;
  for (const AppAction& row : catalog) {
    ActionAvailability available = availability(row, context, preferences);
    if (available.kind == ActionAvailability::Kind::hidden) continue;
    if (row.expansion != ActionExpansion::destinations) {
      out.push_back({row, row.title, row.keywords, std::nullopt, std::move(available)});
      continue;
    }
    // With no destinations the loop adds nothing, so the row drops out.
    for (const AgentDestination& destination : destinations) {
      std::vector<std::string> keywords = row.keywords;
      keywords.emplace_back(title(destination.kind));
      out.push_back({row, "Send to Agent: " + destination.name, std::move(keywords), destination.id, available});
    }
  }
  return out;
}

}  // namespace pictrove::ActionRules
