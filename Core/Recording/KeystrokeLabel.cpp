/*
 * Turns one key press into what the overlay shows. piece decides in order: secure input hides
 * everything, then text supplies a shortcut or special-key label, and only what is left can become
 * a typed character, if showAllKeys is on. Shortcut labels carry isTyping false and typed
 * characters true, which KeystrokeStream uses to join them.
 */
#include "Core/Recording/KeystrokeLabel.h"

#include <algorithm>

#include "Core/Hotkeys/HotkeyKey.h"
#include "Core/Hotkeys/ShortcutLabel.h"
#include "Core/Base/Unicode.h"

namespace pictrove::KeystrokeLabel {
namespace {

bool hasShortcutModifier(HotkeyModifiers modifiers) {
  return modifiers.contains(HotkeyModifiers::control()) || modifiers.contains(HotkeyModifiers::option()) ||
         modifiers.contains(HotkeyModifiers::command());
}

// The first user-perceived character, or an empty view.
std::string_view firstCharacter(const std::optional<std::string>& text) {
  if (!text || text->empty()) return {};
  auto clusters = Unicode::graphemes(*text);
  return clusters.empty() ? std::string_view{} : clusters.front();
}

// U+2028 and U+2029 are separators, not control characters, so a control check alone would let
// them through.
bool isLineBreak(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace

std::optional<std::string> text(std::uint32_t keyCode, HotkeyModifiers modifiers,
                                const std::optional<std::string>& characters) {
  if (const HotkeyKey* key = HotkeyKey::forCode(keyCode)) {
    bool special = std::find(specialKeyNames.begin(), specialKeyNames.end(), key->name) != specialKeyNames.end();
    // A plain key needs Control, Option or Command; Shift alone still counts as typing and gives
    // no label.
    if (!special && !key->isFunctionKey() && !hasShortcutModifier(modifiers)) return std::nullopt;
    return ShortcutLabel::text(modifiers, keyCode);
  }
  if (!hasShortcutModifier(modifiers)) return std::nullopt;
  std::string_view first = firstCharacter(characters);
  if (first.empty()) return std::nullopt;
  std::u32string scalars = Unicode::toUtf32(first);
  if (Unicode::isWhitespace(scalars.front())) return std::nullopt;  // line breaks are white space too
  return ShortcutLabel::joined(modifiers, Unicode::uppercased(first));
}

std::optional<KeystrokePiece> piece(std::uint32_t keyCode, HotkeyModifiers modifiers,
                                    const std::optional<std::string>& characters,
                                    const std::optional<std::string>& typed, bool showAllKeys, bool secureInput) {
  // Must stay first, because text would otherwise label shortcuts and special keys during password
  // entry.
  if (secureInput) return std::nullopt;
  if (auto label = text(keyCode, modifiers, characters)) return KeystrokePiece{*label, false};
  // A shortcut that got no label shows nothing instead of passing for a typed character.
  if (hasShortcutModifier(modifiers) || !showAllKeys) return std::nullopt;
  if (const HotkeyKey* key = HotkeyKey::forCode(keyCode); key && key->name == "space")
    return KeystrokePiece{"\u2423", true};
  std::string_view first = firstCharacter(typed);
  if (first.empty()) return std::nullopt;
  // One perceived character can hold several scalars, as CR LF does, so each is checked.
  for (char32_t c : Unicode::toUtf32(first))
    if (isLineBreak(c) || Unicode::isControl(c)) return std::nullopt;
  return KeystrokePiece{std::string(first), true};
}

}  // namespace pictrove::KeystrokeLabel
