#pragma once
// The screen-recording access state from the gathered signals, and the guide
// shown for each state.
#include <optional>
#include <string>
#include <vector>

#include "Core/Capture/ScreenRecordingAccess.h"
#include "Core/Capture/ScreenRecordingSignals.h"
#include "Core/Settings/SaveFolders.h"

namespace pictrove {

struct PermissionGuide {
  enum class Action { requestAccess, openSystemSettings, relaunch, done };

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
                               std::string_view home = {});

  // Nothing once onboarding is complete.
  static std::optional<PermissionGuide> launchGuide(ScreenRecordingAccess access, bool hasCompletedOnboarding,
                                                    const SaveFolders& savedIn = {}, std::string_view home = {});

  friend bool operator==(const PermissionGuide&, const PermissionGuide&) = default;
};

}  // namespace pictrove
