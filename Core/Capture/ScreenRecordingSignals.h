#pragma once
// What the application can gather about the screen-recording permission,
// which the system reports unreliably.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictrove {

struct ScreenRecordingSignals {
  // The system's own check says granted.
  bool preflight = false;
  // A test capture succeeded, failed, or was not made.
  std::optional<bool> captureWorks;
  // The person was shown the system's request before (a remembered flag).
  bool askedBefore = false;
  bool missingAtLaunch = false;
  // Other applications' window titles are readable now.
  bool otherAppTitlesVisible = false;

  struct WindowInfo {
    std::int32_t ownerPID = 0;
    std::string ownerName;
    int layer = 0;
    // Hidden from processes without the permission.
    std::optional<std::string> title;
    friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
  };

  // Owners whose titles are visible regardless; exact, case-sensitive names.
  static constexpr std::array<std::string_view, 15> systemOwners{
      "Dock",        "Window Server",      "WindowServer",       "SystemUIServer", "Control Center",
      "ControlCenter", "Notification Center", "NotificationCenter", "Spotlight",      "WindowManager",
      "loginwindow", "TextInputMenuAgent", "TextInputSwitcher",  "universalAccessAuthWarn", "Wallpaper"};

  // Whether some other application's ordinary window shows a title.
  static bool otherAppTitlesVisibleIn(const std::vector<WindowInfo>& windows, std::int32_t ownPID);

  friend bool operator==(const ScreenRecordingSignals&, const ScreenRecordingSignals&) = default;
};

}  // namespace pictrove
