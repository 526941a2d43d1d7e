#pragma once
// The screen-recording access state from the gathered signals, and the guide
// shown for each state.
#include <optional>
#include <string>
#include <vector>

#include "Core/Capture/ScreenRecordingAccess.h"
#include "Core/Capture/ScreenRecordingSignals.h"
#include "Core/Capture/GuideShortcuts.h"
#include "Core/Settings/SaveFolders.h"

namespace pictrove {

struct PermissionGuide {
  enum class Action { requestAccess, openSystemSettings, relaunch, done };
  // Who decides whether Pictrove may see the screen: on X11 nobody, a grab
  // just works or doesn't; on Wayland the desktop, which asks the person the
  // first time through its screenshot portal and remembers the answer.
  enum class Desktop { x11, wayland };
  // Where the tray icon shows: GNOME's top bar shows one only with an
  // extension; other desktops' panels have a system tray of their own.
  enum class Tray { panel, gnomeTopBar };

  using Shortcuts = GuideShortcuts;

  std::string title;
  std::string message;
  // Shown numbered, in order.
  std::vector<std::string> steps;
  std::vector<Action> actions;

  static ScreenRecordingAccess access(const ScreenRecordingSignals& signals);

  // Whether a test capture is worth making.
  static bool mayVerifyCapture(const ScreenRecordingSignals& signals);

  // `savedIn` are the folders captures go to now, named in the guide that
  // ends the first run; `home` is written "~" there.
  static PermissionGuide guide(ScreenRecordingAccess access, bool firstRun, const SaveFolders& savedIn = {},
                               std::string_view home = {}, Desktop desktop = Desktop::x11,
                               const Shortcuts& shortcuts = {}, Tray tray = Tray::panel);

  // Nothing once onboarding is complete.
  static std::optional<PermissionGuide> launchGuide(ScreenRecordingAccess access, bool hasCompletedOnboarding,
                                                    const SaveFolders& savedIn = {}, std::string_view home = {},
                                                    Desktop desktop = Desktop::x11, const Shortcuts& shortcuts = {},
                                                    Tray tray = Tray::panel);

  // A button's title: the same action reads differently where the desktop
  // asks the person itself.
  static std::string buttonTitle(Action action, Desktop desktop);

  friend bool operator==(const PermissionGuide&, const PermissionGuide&) = default;
};

}  // namespace pictrove
