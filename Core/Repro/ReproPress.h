#pragma once
// Turns one press during a recording into what the repro log keeps.
#include <cstdint>
#include <optional>
#include <string>

#include "Core/Base/Geometry.h"
#include "Core/Hotkeys/HotkeyModifiers.h"
#include "Core/Recording/SecureInput.h"
#include "Core/Repro/ReproEvent.h"

namespace pictrove::ReproPress {

// Where a click landed, in the recorded area's points (origin top-left).
struct Place {
  double x = 0;
  double y = 0;
  bool inRecording = false;

  friend bool operator==(const Place&, const Place&) = default;
};

// `pointer` is in the window system's screen points (origin at the primary
// display's top-left, y down), `displayFrame` in global points (origin at
// the primary display's bottom-left, y up), `recorded` in the display's own
// points. Positions round halves away from zero; the right and bottom
// edges lie outside.
Place place(Point pointer, double primaryHeight, const Rect& displayFrame, const Rect& recorded);

// Whether the keyboard's focus may be a password field: the overlay's rule.
using Focus = SecureInput::FocusedField;

// The key event for a press at `time`, or none for presses that only type,
// repeats, and anything typed where a password may be going in. Where the
// focus is unknown only presses with Ctrl, Alt or Super held count: they are
// shortcuts, not typing.
std::optional<ReproEvent> key(std::uint32_t keyCode, HotkeyModifiers modifiers,
                              const std::optional<std::string>& characters, Focus focus, bool isRepeat,
                              double time);

}  // namespace pictrove::ReproPress
