/*
 * Holds the switches that choose what a capture leaves out, together with their JSON form.
 */
#pragma once
#include "Core/Base/Json.h"
#include "Core/Capture/MenuBarCleanup.h"

namespace pictrove {

struct CleanCapturePreferences {
  bool hideNotifications = false;
  bool hideDesktopIcons = false;
  // With all three defaults nothing is switched on, so leavesSomethingOut() is false for a fresh
  // value.
  MenuBarCleanup menuBar = MenuBarCleanup::keep;

  // Whether any switch is on.
  bool leavesSomethingOut() const { return hideNotifications || hideDesktopIcons || menuBar != MenuBarCleanup::keep; }

  friend bool operator==(const CleanCapturePreferences&, const CleanCapturePreferences&) = default;
  Json toJson() const;
  static std::optional<CleanCapturePreferences> fromJson(const Json& v);
};

}  // namespace pictrove
