#pragma once
#include <functional>
#include <optional>
#include <string>

#include "Core/Base/Date.h"

namespace pictrove {

class AppUpdater;
class SettingsForm;
class SibraUpdater;
class WhatsNewWindow;

// "Updates" in the General tab: the automatic-check switch, the version with
// "Check Now", and a footer saying when the last check was, and What's New.
void addUpdatesSection(SettingsForm& form, AppUpdater& updates, WhatsNewWindow& whatsNew,
                       std::function<Date()> now);

namespace UpdatesSettings {

// "1.2.0 (34)", "?" for a part the bundle's Info.json lacks.
std::string version(const std::optional<std::string>& shortVersion, const std::optional<std::string>& build);
// The first that applies: the start-up sentence, not checked yet, last checked.
std::string footer(const std::optional<std::string>& startupError, const std::optional<Date>& lastCheck,
                   const std::string& feedHost, Date now);

}  // namespace UpdatesSettings
}  // namespace pictrove
