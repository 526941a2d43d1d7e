/*
 * Decides whether a press stays hidden from the focused field, and from the modifiers only when
 * that field is unknown.
 */
#include "Core/Recording/SecureInput.h"

namespace pictrove::SecureInput {

bool isSecure(FocusedField focus, HotkeyModifiers modifiers) {
  switch (focus) {
    case FocusedField::other: return false;
    case FocusedField::password: return true;
    case FocusedField::unknown: break;
  }
  // Other modifier bits do not make a shortcut.
  const bool shortcut = (modifiers.rawValue & (HotkeyModifiers::controlBit | HotkeyModifiers::optionBit |
                                               HotkeyModifiers::commandBit)) != 0;
  return !shortcut;
}

}  // namespace pictrove::SecureInput
