#pragma once
// Whether the on-device capabilities can run on this computer: text and
// faces always; speech to text with its model and an English locale;
// translation when an installed mode translates into the target. Nothing
// here downloads, so no answer is "needs download".
#include <filesystem>
#include <string>
#include <vector>

#include "Core/AI/ProviderAvailability.h"
#include "Core/AI/TranslationPairs.h"

namespace pictrove::OnDeviceProviders {

ProviderAvailability vision();


ProviderAvailability translation(const std::vector<TranslationPair>& pairs, const std::string& target);

// The display name of a language identifier in the current locale; the
// identifier itself when the locale has none.
std::string languageName(const std::string& identifier);

// The person's preferred languages, first choice first.
std::vector<std::string> preferredLanguages();

}  // namespace pictrove::OnDeviceProviders
