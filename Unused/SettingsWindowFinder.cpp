/*
 * Returns the first match in list order, so the result is the front-most window only when the
 * caller lists windows front to back.
 */
#include "Unused/SettingsWindowFinder.h"

namespace pictrove::SettingsWindowFinder {

std::optional<Rect> settingsWindow(const std::vector<Window>& windows, const std::set<std::int32_t>& settingsPIDs) {
  for (const auto& w : windows)
    if (settingsPIDs.contains(w.ownerPID) && w.layer == 0 && w.bounds.width() >= 300 && w.bounds.height() >= 200)
      return w.bounds;
  return std::nullopt;
}

}  // namespace pictrove::SettingsWindowFinder
