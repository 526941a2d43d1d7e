#pragma once
#include <optional>
#include <string>

#include "Core/Base/Date.h"

namespace pictrove {

class SettingsForm;
class SibraUpdater;

// "Updates" in the General tab: the automatic-check switch, the version with
// "Check Now", and a footer saying when the last check was.
void addUpdatesSection(SettingsForm& form);

namespace UpdatesSettings {

// "1.2.0 (34)", "?" for a part the bundle's Info.json lacks.
std::string version(const std::optional<std::string>& shortVersion, const std::optional<std::string>& build);
// The first that applies: the start-up sentence, not checked yet, last checked.
std::string footer(const std::optional<std::string>& startupError, const std::optional<Date>& lastCheck,
                   const std::string& feedHost, Date now);

}  // namespace UpdatesSettings
}  // namespace pictrove
