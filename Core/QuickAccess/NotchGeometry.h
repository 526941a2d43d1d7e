#pragma once
// Finding a screen's camera notch and deciding whether and where the notch
// panel is placed. Global points, y up.
#include <cstdint>
#include <optional>
#include <vector>

#include "Core/QuickAccess/NotchHUDPlacement.h"
#include "Core/QuickAccess/QuickAccessOrigin.h"

namespace pictrove::NotchGeometry {

// The notch, its edges on whole pixels; none on a screen without one.
std::optional<Rect> notchRect(const NotchScreen& screen);

bool hasNotchedBuiltInDisplay(const std::vector<NotchScreen>& screens);

// `menuBarFrames` are the frames of the menu-bar windows on screen now.
bool menuBarIsHidden(const NotchScreen& screen, const std::vector<Rect>& menuBarFrames);

// The first built-in screen with a notch and a visible menu bar.
std::optional<NotchHUDPlacement> placement(const std::vector<NotchScreen>& screens, bool enabled,
                                           const std::vector<Rect>& menuBarFrames);

QuickAccessOrigin quickAccessOrigin(std::optional<std::uint32_t> cardDisplayID,
                                    const std::optional<NotchHUDPlacement>& placement);

}  // namespace pictrove::NotchGeometry
