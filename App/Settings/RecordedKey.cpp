/*
 * Turns a key press into the key code and modifier set a shortcut is stored with. keyCode asks the
 * backend about the hardware scan code first and falls back to a lookup by Qt's key, while
 * modifiers maps Qt's flags separately, so a caller combines the two. Nothing is kept between
 * calls.
 */
#include "App/Settings/RecordedKey.h"

#include <string>

#include <QKeyEvent>

#include "Core/Hotkeys/HotkeyKey.h"
#include "Platform/HotkeyBackend.h"

namespace pictrove::RecordedKey {

namespace {

// Qt's keys that have a name in the key table, for presses the key grab
// cannot name.
std::optional<std::uint32_t> keyCodeForQtKey(int key) {
  auto named = [](std::string_view name) -> std::optional<std::uint32_t> {
    if (const HotkeyKey* k = HotkeyKey::named(name)) return k->code;
    return std::nullopt;
  };
  switch (key) {
    case Qt::Key_Escape: return named("escape");
    case Qt::Key_Return:
    case Qt::Key_Enter: return named("return");
    case Qt::Key_Tab: return named("tab");
    case Qt::Key_Space: return named("space");
    // The table's "delete" is the Backspace key, so forward Delete gets its code directly.
    case Qt::Key_Backspace: return named("delete");
    case Qt::Key_Delete: return 117;
    case Qt::Key_Left: return named("left");
    case Qt::Key_Right: return named("right");
    case Qt::Key_Up: return named("up");
    case Qt::Key_Down: return named("down");
    case Qt::Key_Print: return named("print");
    default: break;
  }
  // Qt numbers F1 to F12 in a row: F5 gives 4 + 1, so "f5".
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return named("f" + std::to_string(key - Qt::Key_F1 + 1));
  // Printable ASCII without the space, which is handled above. Letters arrive as capitals and are
  // looked up in lower case: 'A' (65) becomes 'a' (97).
  if (key > 0x20 && key < 0x7F) {
    char c = static_cast<char>(key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key);
    return named(std::string(1, c));
  }
  return std::nullopt;
}

bool isModifierKey(int key) {
  return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta ||
         key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_AltGr || key == Qt::Key_CapsLock ||
         key == Qt::Key_Hyper_L || key == Qt::Key_Hyper_R;
}

}  // namespace

std::optional<std::uint32_t> keyCode(const QKeyEvent& event, const HotkeyBackend& backend) {
  if (isModifierKey(event.key())) return std::nullopt;
  // A scan code of 0 means the event carries none.
  if (event.nativeScanCode() != 0)
    if (auto code = backend.keyCodeForScanCode(event.nativeScanCode())) return code;
  return keyCodeForQtKey(event.key());
}

// Alt is stored as option and Meta as command; flags outside these four, such as the keypad's, are
// dropped.
HotkeyModifiers modifiers(Qt::KeyboardModifiers m) {
  HotkeyModifiers out;
  if (m & Qt::ControlModifier) out.insert(HotkeyModifiers::control());
  if (m & Qt::AltModifier) out.insert(HotkeyModifiers::option());
  if (m & Qt::ShiftModifier) out.insert(HotkeyModifiers::shift());
  if (m & Qt::MetaModifier) out.insert(HotkeyModifiers::command());
  return out;
}

}  // namespace pictrove::RecordedKey
