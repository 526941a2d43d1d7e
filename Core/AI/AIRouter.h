#pragma once
// Whether an AI feature can run, and which provider serves each capability it
// needs, from the feature switches and the providers' last answers.
#include <optional>

#include "Core/AI/AIFeature.h"
#include "Core/AI/AIPreferences.h"
#include "Core/AI/AIProviderID.h"
#include "Core/AI/ProviderAvailability.h"

namespace pictrove::AIRouter {

// Nothing when the feature is off, does not need the action, or no usable
// provider performs it.
std::optional<AIProviderID> provider(AIAction action, AIFeature feature, const AIPreferences& preferences,
                                     const ProviderAvailabilityMap& availability);

// Whether every action the feature needs has a provider.
bool canRun(AIFeature feature, const AIPreferences& preferences, const ProviderAvailabilityMap& availability);

}  // namespace pictrove::AIRouter
