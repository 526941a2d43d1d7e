/*
 * Builds the links from the scheme, a pane and the anchor that toString gives; below version 13
 * only the legacy form is returned.
 */
#include "Unused/SettingsDeepLink.h"

namespace pictrove::SettingsDeepLink {

std::vector<std::string> candidates(PrivacyPane pane, int osMajorVersion) {
  std::string anchor(toString(pane));
  std::string base = std::string(scheme) + ":";
  std::string legacy = base + std::string(legacyPane) + "?" + anchor;
  if (osMajorVersion < 13) return {legacy};
  // The last link carries no anchor, so it names just the pane.
  return {base + std::string(modernPane) + "?" + anchor, legacy, base + std::string(modernPane)};
}

}  // namespace pictrove::SettingsDeepLink
