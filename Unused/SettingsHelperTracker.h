#pragma once
#include <optional>
#include <vector>

#include "Unused/SettingsHelperPlacement.h"

namespace pictrove {

// The instructions panel's state between timer ticks: show or move it, or
// close it once the permission is granted or the system settings are quit.
struct SettingsHelperTracker {
  enum class CloseReason { granted, settingsClosed };

  struct Step {
    enum class Kind { show, close };
    Kind kind = Kind::show;
    SettingsHelperPlacement::Result placement;  // for `show`
    CloseReason reason = CloseReason::granted;  // for `close`

    static Step show(SettingsHelperPlacement::Result placement) { return {Kind::show, placement, {}}; }
    static Step close(CloseReason reason) { return {Kind::close, {}, reason}; }
    friend bool operator==(const Step&, const Step&) = default;
  };

  // The system settings have been seen running since the panel was shown.
  bool sawSettings = false;

  Step next(bool granted, bool settingsRunning, const std::optional<Rect>& settingsWindow,
            const std::vector<Rect>& screens, Size panel);

  friend bool operator==(const SettingsHelperTracker&, const SettingsHelperTracker&) = default;
};

}  // namespace pictrove
