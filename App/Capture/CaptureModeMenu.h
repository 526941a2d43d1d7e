#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Core/Settings/CapturePreferences.h"
#include "Core/Hotkeys/Hotkey.h"
#include "Core/Hotkeys/HotkeyAction.h"

namespace pictrove {

// The status-menu items of the optional capture modes: scrolling, text, the
// capture bar and Explain This Error, each only while it is available.
namespace CaptureModeMenu {

struct Item {
  std::string title;
  std::string symbol;
  std::optional<Hotkey> hotkey;
  HotkeyAction action;
  friend bool operator==(const Item&, const Item&) = default;
};

std::vector<Item> items(const CapturePreferences& preferences);

}  // namespace CaptureModeMenu
}  // namespace pictrove
