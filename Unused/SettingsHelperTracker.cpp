/*
 * Decides one tick of the panel: a grant wins over everything else, and settings that are not
 * running close it only if an earlier tick saw them.
 */
#include "Unused/SettingsHelperTracker.h"

namespace pictrove {

SettingsHelperTracker::Step SettingsHelperTracker::next(bool granted, bool settingsRunning,
                                                        const std::optional<Rect>& settingsWindow,
                                                        const std::vector<Rect>& screens, Size panel) {
  if (granted) return Step::close(CloseReason::granted);
  // Never reset here, so it outlasts the tick that set it.
  if (settingsRunning) sawSettings = true;
  else if (sawSettings) return Step::close(CloseReason::settingsClosed);
  // Before the system settings appear this is the screen's corner.
  return Step::show(SettingsHelperPlacement::place(panel, settingsWindow, screens));
}

}  // namespace pictrove
