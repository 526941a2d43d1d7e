#pragma once
// What one key press does while Settings records a global shortcut.
#include <cstdint>
#include <optional>
#include <string>

#include "Core/Hotkeys/Hotkey.h"
#include "Core/Hotkeys/HotkeyAction.h"

namespace pictrove {

struct CapturePreferences;

struct ShortcutRecording {
  enum class Kind {
    cancel,  // Esc alone: nothing changes
    clear,   // Backspace or Delete alone: the action loses its shortcut
    reject,  // `message` says why; recording goes on
    accept   // `hotkey` becomes the action's shortcut
  };
  Kind kind = Kind::cancel;
  std::optional<Hotkey> hotkey;
  std::string message;

  // Keys that other systems hold are not asked about: on X11 a grab the
  // server refuses is the real check, shown under the row.
  static ShortcutRecording press(std::uint32_t keyCode, HotkeyModifiers modifiers, HotkeyAction action,
                                 const CapturePreferences& preferences);

  friend bool operator==(const ShortcutRecording&, const ShortcutRecording&) = default;
};

}  // namespace pictrove
