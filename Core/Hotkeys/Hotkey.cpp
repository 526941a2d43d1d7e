/*
 * Converts shortcuts between text and a key code with modifiers. parsing tries the symbol form
 * first and goes on to parseWordForm only when the text doesn't begin with a modifier symbol; both
 * end in the key table. description writes one fixed spelling that the word form can read, and
 * fromJson goes through parsing, so stored text may use the variants as well.
 */
#include "Core/Hotkeys/Hotkey.h"

#include <array>
#include <charconv>
#include <vector>

#include "Core/Hotkeys/HotkeyKey.h"
#include "Core/Hotkeys/ShortcutLabel.h"
#include "Core/Base/Unicode.h"

namespace pictrove {

namespace {

std::optional<HotkeyModifiers> modifierForSymbol(std::string_view character) {
  if (character == "⌃") return HotkeyModifiers::control();
  if (character == "⌥") return HotkeyModifiers::option();
  if (character == "⇧") return HotkeyModifiers::shift();
  if (character == "⌘") return HotkeyModifiers::command();
  return std::nullopt;
}

std::optional<HotkeyModifiers> modifierForWord(std::string_view word) {
  if (word == "ctrl" || word == "control" || word == "ctl") return HotkeyModifiers::control();
  if (word == "opt" || word == "option" || word == "alt") return HotkeyModifiers::option();
  if (word == "shift") return HotkeyModifiers::shift();
  if (word == "cmd" || word == "command" || word == "super") return HotkeyModifiers::command();
  return std::nullopt;
}

// The pieces are views into text, which must outlive them. Empty ones vanish: "ctrl++4" gives
// "ctrl" and "4".
std::vector<std::string_view> splitDroppingEmpty(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

// "code105" → 105; digits only, within 32 bits.
std::optional<std::uint32_t> rawKeyCode(std::string_view word) {
  constexpr std::string_view prefix = "code";
  if (!word.starts_with(prefix)) return std::nullopt;
  std::string_view digits = word.substr(prefix.size());
  if (digits.empty()) return std::nullopt;
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A value too large for 32 bits is an error, not a wrapped number: "code4294967295" is read,
  // "code4294967296" is rejected.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::optional<Hotkey> parseWordForm(std::string_view original) {
  std::string text = Unicode::lowercased(original);
  // Plus is looked for first so that "ctrl+-", as description writes it, splits into "ctrl" and
  // "-" and keeps the dash as the key.
  char separator = text.find('+') != std::string::npos   ? '+'
                   : text.find(' ') != std::string::npos ? ' '
                                                         : '-';
  std::vector<std::string_view> pieces = splitDroppingEmpty(text, separator);
  // Splitting at dashes loses a dash that is itself the key: "ctrl--" yields just "ctrl", so a
  // closing dash is put back as a piece.
  if (separator == '-' && text.ends_with('-')) pieces.emplace_back("-");
  if (pieces.empty()) return std::nullopt;

  HotkeyModifiers modifiers;
  std::optional<std::string_view> keyWord;
  for (std::string_view piece : pieces) {
    if (auto modifier = modifierForWord(piece)) {
      modifiers.insert(*modifier);
    } else if (keyWord) {
      // Modifiers may stand before or after the key, but a second word that isn't a modifier, as
      // in "ctrl+a+b", rejects the text.
      return std::nullopt;
    } else {
      keyWord = piece;
    }
  }
  if (!keyWord) return std::nullopt;
  // A word that isn't a valid raw code goes on to the lookup by name.
  if (auto code = rawKeyCode(*keyWord)) return Hotkey{*code, modifiers};
  const HotkeyKey* key = HotkeyKey::named(*keyWord);
  if (!key) return std::nullopt;
  return Hotkey{key->code, modifiers};
}

}  // namespace

std::optional<Hotkey> Hotkey::withKey(std::string_view keyName, HotkeyModifiers modifiers) {
  const HotkeyKey* key = HotkeyKey::named(keyName);
  if (!key) return std::nullopt;
  return Hotkey{key->code, modifiers};
}

std::optional<Hotkey> Hotkey::parsing(std::string_view input) {
  std::string text = Unicode::trimmedBlanks(input);
  if (text.empty()) return std::nullopt;
  // Symbol form: leading modifier symbols, never the last character.
  auto characters = Unicode::graphemes(text);
  HotkeyModifiers modifiers;
  std::size_t dropped = 0;
  std::size_t droppedBytes = 0;
  // Stops with one character left, since something has to remain as the key. In "⌃⇧4" two symbols
  // of three bytes each are dropped, so the key's name starts at byte 6.
  while (characters.size() - dropped >= 2) {
    auto modifier = modifierForSymbol(characters[dropped]);
    if (!modifier) break;
    modifiers.insert(*modifier);
    droppedBytes += characters[dropped].size();
    ++dropped;
  }
  // Once a symbol has been read, the rest must be a name in the key table; the word form, with its
  // raw codes, isn't tried.
  if (dropped > 0) {
    const HotkeyKey* key = HotkeyKey::named(std::string_view(text).substr(droppedBytes));
    if (!key) return std::nullopt;
    return Hotkey{key->code, modifiers};
  }
  return parseWordForm(text);
}

// The fixed modifier order gives equal shortcuts equal text. A code without a table entry is
// written as "code" and its number, which rawKeyCode reads back.
std::string Hotkey::description() const {
  std::string out;
  constexpr std::array<std::pair<HotkeyModifiers, const char*>, 4> words{{
      {HotkeyModifiers::control(), "ctrl"},
      {HotkeyModifiers::option(), "option"},
      {HotkeyModifiers::shift(), "shift"},
      {HotkeyModifiers::command(), "cmd"},
  }};
  for (auto [modifier, word] : words)
    if (modifiers.contains(modifier)) {
      out += word;
      out += '+';
    }
  if (const HotkeyKey* key = HotkeyKey::forCode(keyCode)) {
    out += key->name;
  } else {
    out += "code" + std::to_string(keyCode);
  }
  return out;
}

std::string Hotkey::display() const { return ShortcutLabel::text(modifiers, keyCode); }

std::string Hotkey::inAppDisplay() const {
  return ShortcutLabel::text(modifiers, keyCode, ShortcutLabel::Scope::inApp);
}

std::optional<Hotkey> Hotkey::fromJson(const Json& v, std::string* problem) {
  std::optional<Hotkey> hotkey;
  if (v.is_string()) hotkey = parsing(v.get_ref<const std::string&>());
  // Only a failure writes to problem; on success it keeps what it held. A value that isn't a
  // string is shown as its JSON text.
  if (!hotkey && problem) *problem = "Not a shortcut: " + (v.is_string() ? v.get<std::string>() : json::dump(v));
  return hotkey;
}

}  // namespace pictrove
