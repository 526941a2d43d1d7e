#pragma once
// A key press in a shortcut recorder as the stored shortcut's parts.
#include <cstdint>
#include <optional>

#include <Qt>

#include "Core/Hotkeys/HotkeyModifiers.h"

class QKeyEvent;

namespace pictrove {

class HotkeyBackend;

namespace RecordedKey {

// The stored key code of a press: its key on the keyboard's first level
// where the key grab knows it, else Qt's key; none for a lone modifier.
std::optional<std::uint32_t> keyCode(const QKeyEvent& event, const HotkeyBackend& backend);
HotkeyModifiers modifiers(Qt::KeyboardModifiers modifiers);

}  // namespace RecordedKey
}  // namespace pictrove
