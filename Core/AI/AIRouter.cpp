/*
 * Picks the first provider, in enum table order, that performs an action and was last reported
 * usable; canRun asks this for each action of a feature.
 */
#include "Core/AI/AIRouter.h"

#include <algorithm>

namespace pictrove::AIRouter {

std::optional<AIProviderID> provider(AIAction action, AIFeature feature, const AIPreferences& preferences,
                                     const ProviderAvailabilityMap& availability) {
  if (!preferences.isOn(feature)) return std::nullopt;
  if (std::ranges::find(actions(feature), action) == actions(feature).end()) return std::nullopt;
  for (AIProviderID candidate : allCases<AIProviderID>()) {
    if (std::ranges::find(actions(candidate), action) == actions(candidate).end()) continue;
    auto entry = availability.find(candidate);
    // A provider with no entry in the map counts as unusable, and the search moves on to the next
    // one.
    if (entry != availability.end() && entry->second.isUsable()) return candidate;
  }
  return std::nullopt;
}

bool canRun(AIFeature feature, const AIPreferences& preferences, const ProviderAvailabilityMap& availability) {
  return std::ranges::all_of(actions(feature), [&](AIAction action) {
    return provider(action, feature, preferences, availability).has_value();
  });
}

}  // namespace pictrove::AIRouter
