#pragma once
// Whether a key press must be kept out of recordings and logs. X11 has no
// secure input of its own, so the answer comes from what the accessibility
// bus says about the object holding the keyboard.
#include "Core/Hotkeys/HotkeyModifiers.h"

namespace pictrove::SecureInput {

// What accessibility says of the focused object of the window that holds the
// X input focus. `unknown` covers programs without accessibility and a bus
// that does not answer.
enum class FocusedField { unknown, password, other };

// True when the press must not show or be logged. Unknown focus is secure:
// only a press with Ctrl, Alt or Super held is then a shortcut rather than
// typing and may show. A password field hides every press.
bool isSecure(FocusedField focus, HotkeyModifiers modifiers);

}  // namespace pictrove::SecureInput
