#pragma once
// The status-menu items of the pixel ruler and the colour picker, each only
// while its switch and its action are on.
#include <vector>

#include "App/Capture/CaptureModeMenu.h"
#include "Core/Settings/CapturePreferences.h"

namespace pictrove::MeasureMenu {

using Item = CaptureModeMenu::Item;

std::vector<Item> items(const CapturePreferences& preferences);

}  // namespace pictrove::MeasureMenu
