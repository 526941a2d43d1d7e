#pragma once
// Whether to show a version's notes at launch, from the version the person
// last ran.
#include <optional>
#include <string>
#include <string_view>

#include "Core/Base/DefaultsStore.h"

namespace pictrove::WhatsNew {

inline constexpr std::string_view defaultsKey = "whatsNew.lastSeenVersion";

bool shouldShow(const std::optional<std::string>& lastSeen, std::string_view current, bool hasCompletedOnboarding,
                bool hasNotes);
// Stores `version` as the last seen one, always, and answers for the one
// stored before.
bool launch(std::string_view version, bool hasCompletedOnboarding, bool hasNotes, DefaultsStore& defaults);
// Number by number ("2.10.1" is 2, 10, 1), a missing number counting as 0.
bool isNewer(std::string_view version, std::string_view than);

}  // namespace pictrove::WhatsNew
