#pragma once
#include <optional>

#include <QString>

#include "Core/Hotkeys/Hotkey.h"

namespace pictrove {

struct CaptureHistory;
struct CapturePreferences;

namespace DeleteLastMenu {

struct Item {
  QString title;
  QString symbol;
  // The action's own shortcut.
  std::optional<Hotkey> hotkey;
};

// "Delete Last Capture", when the feature and its action are on and History
// has a capture.
std::optional<Item> item(const CapturePreferences& settings, const CaptureHistory& history);

}  // namespace DeleteLastMenu
}  // namespace pictrove
