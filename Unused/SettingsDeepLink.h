#pragma once
// The links that open a privacy pane of the system settings.
#include <string>
#include <string_view>
#include <vector>

#include "Unused/PrivacyPane.h"

namespace pictrove::SettingsDeepLink {

inline constexpr std::string_view scheme = "x-apple.systempreferences";
inline constexpr std::string_view modernPane = "com.apple.settings.PrivacySecurity.extension";
inline constexpr std::string_view legacyPane = "com.apple.preference.security";

// The links to try, in order, until one opens.
std::vector<std::string> candidates(PrivacyPane pane, int osMajorVersion);

}  // namespace pictrove::SettingsDeepLink
