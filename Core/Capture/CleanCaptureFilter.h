#pragma once
// Which windows a display capture leaves out to keep clutter off the image,
// and whether the menu bar stays. Frames are in Quartz points (y down); the
// menu bar's items are a desktop's panels, along any edge of a display.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Capture/CleanCapturePreferences.h"
#include "Core/Capture/ShareableWindowInfo.h"

namespace pictrove::CleanCaptureFilter {

inline constexpr std::string_view notificationCenterBundleID = "com.apple.notificationcenterui";
inline constexpr std::string_view finderBundleID = "com.apple.finder";
inline constexpr std::string_view controlCenterBundleID = "com.apple.controlcenter";
inline constexpr int statusItemLayer = 25;
// How far a menu-bar item may reach from the display edge it lies along, in
// points.
inline constexpr double menuBarDepth = 60;
inline constexpr std::array<std::string_view, 1> clockTitles{"Clock"};

struct Plan {
  // Window numbers to leave out, in window-list order.
  std::vector<std::uint32_t> excluded;
  bool includesMenuBar = true;
  friend bool operator==(const Plan&, const Plan&) = default;
};

bool isMenuBarItem(const ShareableWindowInfo& window, const Rect& display);

Plan plan(const std::vector<ShareableWindowInfo>& windows, const CleanCapturePreferences& preferences,
          std::int32_t ownPID, const Rect& display, bool fullScreen);

// The owner identifier standing for an X11 window class (the class part of
// WM_CLASS, any case): notification daemons stand for the notification
// banners' owner, file managers that draw the desktop for the desktop icons'
// owner. None for any other class.
std::optional<std::string> bundleID(std::string_view windowClass);

}  // namespace pictrove::CleanCaptureFilter
