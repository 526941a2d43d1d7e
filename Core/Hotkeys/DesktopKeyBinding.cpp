/*
 * Turns the key texts and integers that desktops keep into Hotkey values and back, and finds which
 * of them collide with wanted shortcuts. The readers strip the modifiers first and hand what is
 * left to withKeyNamed, the one place here that looks a key up by name. Bindings go through
 * clashes, which lists the colliding keys, and then without, which drops those keys from a copy.
 * storing and handedOver carry a list of bindings to JSON and back. No state is kept between
 * calls.
 */
#include "Core/Hotkeys/DesktopKeyBinding.h"

#include <algorithm>

#include "Core/Base/Unicode.h"
#include "Core/Hotkeys/HotkeyKey.h"

namespace pictrove {

Json DesktopKeyBinding::toJson() const {
  return Json{{"desktop", desktop}, {"id", id}, {"title", title}, {"keys", keys}};
}

// Desktop, id and a keys array are required. A missing or non-text title stays empty, and items of
// keys that aren't text are dropped while the rest are kept.
std::optional<DesktopKeyBinding> DesktopKeyBinding::fromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  DesktopKeyBinding binding;
  auto text = [&value](const char* key, std::string& into) {
    auto found = value.find(key);
    if (found == value.end() || !found->is_string()) return false;
    into = found->get<std::string>();
    return true;
  };
  if (!text("desktop", binding.desktop) || !text("id", binding.id)) return std::nullopt;
  text("title", binding.title);
  auto keys = value.find("keys");
  if (keys == value.end() || !keys->is_array()) return std::nullopt;
  for (const Json& key : *keys)
    if (key.is_string()) binding.keys.push_back(key.get<std::string>());
  return binding;
}

namespace DesktopKeys {

namespace {

// X keysym names of the punctuation keys, and of the digits' shifted
// symbols on a US layout, which a desktop may store for Shift with a digit.
constexpr std::pair<std::string_view, std::string_view> keysymNames[] = {
    {"minus", "-"},      {"equal", "="},       {"bracketleft", "["}, {"bracketright", "]"}, {"comma", ","},
    {"period", "."},     {"slash", "/"},       {"semicolon", ";"},   {"apostrophe", "'"},   {"grave", "`"},
    {"backslash", "\\"}, {"exclam", "1"},      {"at", "2"},          {"numbersign", "3"},   {"dollar", "4"},
    {"percent", "5"},    {"asciicircum", "6"}, {"ampersand", "7"},   {"asterisk", "8"},     {"parenleft", "9"},
    {"parenright", "0"},
};

// Lowercases the name and turns a keysym into the key's own character before the lookup:
// "bracketleft" becomes "[" and "exclam" becomes "1". A shifted symbol's name adds no Shift by
// itself; the modifiers are just those the caller passes.
std::optional<Hotkey> withKeyNamed(std::string_view name, HotkeyModifiers modifiers) {
  std::string lowered = Unicode::lowercased(name);
  if (lowered.empty()) return std::nullopt;
  for (auto [keysym, key] : keysymNames)
    if (lowered == keysym) lowered = key;
  const HotkeyKey* key = HotkeyKey::named(lowered);
  if (key == nullptr) return std::nullopt;
  return Hotkey{key->code, modifiers};
}

// Qt's modifier bits and the key codes that differ from the key's character.
constexpr std::int64_t qtShift = 0x02000000, qtControl = 0x04000000, qtAlt = 0x08000000, qtMeta = 0x10000000;
constexpr std::int64_t qtModifiers = qtShift | qtControl | qtAlt | qtMeta;
struct QtKeyName {
  std::int64_t code;
  const char* name;
};
// The order matters: qtKeys takes the first code listed for a name, so 0x01000004 has to stay
// ahead of 0x01000005, while reading accepts both as "return".
constexpr QtKeyName qtNames[] = {
    {0x01000000, "escape"}, {0x01000001, "tab"},   {0x01000003, "delete"}, {0x01000004, "return"},
    {0x01000005, "return"}, {0x01000012, "left"},  {0x01000013, "up"},     {0x01000014, "right"},
    {0x01000015, "down"},   {0x20, "space"},  {0x01000009, "print"},
};

}  // namespace

// Peels off the leading groups one at a time, so "<Shift><Control>4" leaves "4" with both
// modifiers. An unclosed group or an unknown modifier rejects the whole text, because dropping it
// would yield a different shortcut.
std::optional<Hotkey> fromAccelerator(std::string_view text) {
  HotkeyModifiers modifiers;
  while (!text.empty() && text.front() == '<') {
    std::size_t close = text.find('>');
    if (close == std::string_view::npos) return std::nullopt;
    std::string name = Unicode::lowercased(text.substr(1, close - 1));
    text.remove_prefix(close + 1);
    if (name == "shift") modifiers.insert(HotkeyModifiers::shift());
    else if (name == "control" || name == "ctrl" || name == "primary" || name == "ctl") modifiers.insert(HotkeyModifiers::control());
    else if (name == "alt" || name == "mod1") modifiers.insert(HotkeyModifiers::option());
    else if (name == "super" || name == "meta" || name == "mod4") modifiers.insert(HotkeyModifiers::command());
    else return std::nullopt;
  }
  return withKeyNamed(text, modifiers);
}

std::optional<Hotkey> fromKdeText(std::string_view text) {
  HotkeyModifiers modifiers;
  // The key is what follows the last "+", unless the key is "+" itself.
  while (true) {
    std::size_t plus = text.find('+');
    // In "Ctrl++" the first round takes "Ctrl" and leaves "+", whose plus is the last character,
    // so the loop ends with "+" as the key's name.
    if (plus == std::string_view::npos || plus + 1 == text.size()) break;
    std::string name = Unicode::lowercased(text.substr(0, plus));
    text.remove_prefix(plus + 1);
    if (name == "shift") modifiers.insert(HotkeyModifiers::shift());
    else if (name == "ctrl" || name == "control") modifiers.insert(HotkeyModifiers::control());
    else if (name == "alt") modifiers.insert(HotkeyModifiers::option());
    else if (name == "meta" || name == "super") modifiers.insert(HotkeyModifiers::command());
    else return std::nullopt;
  }
  return withKeyNamed(text, modifiers);
}

std::optional<Hotkey> fromQtKey(std::int64_t key) {
  HotkeyModifiers modifiers;
  if (key & qtShift) modifiers.insert(HotkeyModifiers::shift());
  if (key & qtControl) modifiers.insert(HotkeyModifiers::control());
  if (key & qtAlt) modifiers.insert(HotkeyModifiers::option());
  if (key & qtMeta) modifiers.insert(HotkeyModifiers::command());
  // Clearing the modifier bits leaves the bare code: 0x12000034 holds Meta, Shift and 0x34, the
  // character "4".
  std::int64_t code = key & ~qtModifiers;
  for (const QtKeyName& n : qtNames)
    if (n.code == code) return withKeyNamed(n.name, modifiers);
  // The function keys' codes are consecutive, so 0x01000034 gives 4 + 1, "f5". qtKeys does the
  // same sum backwards.
  if (code >= 0x01000030 && code <= 0x0100003B) return withKeyNamed("f" + std::to_string(code - 0x01000030 + 1), modifiers);
  if (code > 0x20 && code < 0x7F) return withKeyNamed(std::string(1, char(code)), modifiers);
  return std::nullopt;
}

// Writes the modifiers in a fixed order, so 0x12000034 becomes "Meta+Shift+4", a form fromKdeText
// takes apart again. A code that is neither listed, a function key nor a printable character gives
// nullopt.
std::optional<std::string> kdeText(std::int64_t key) {
  std::string text;
  if (key & qtMeta) text += "Meta+";
  if (key & qtControl) text += "Ctrl+";
  if (key & qtAlt) text += "Alt+";
  if (key & qtShift) text += "Shift+";
  std::int64_t code = key & ~qtModifiers;
  if (code == 0x01000009) return text + "Print";
  for (const QtKeyName& n : qtNames)
    if (n.code == code) {
      std::string name = n.name;
      name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
      return text + name;
    }
  if (code >= 0x01000030 && code <= 0x0100003B) return text + "F" + std::to_string(code - 0x01000030 + 1);
  if (code > 0x20 && code < 0x7F) return text + std::string(1, char(code));
  return std::nullopt;
}

std::vector<std::int64_t> qtKeys(const Hotkey& hotkey) {
  const HotkeyKey* key = HotkeyKey::forCode(hotkey.keyCode);
  if (key == nullptr) return {};
  std::int64_t code = 0;
  if (key->isFunctionKey()) {
    code = 0x01000030 + std::stoi(key->name.substr(1)) - 1;
  } else if (key->name.size() == 1) {
    // A one-character key uses its character's code, with letters in upper case: "s" becomes 0x53.
    code = std::toupper(static_cast<unsigned char>(key->name[0]));
  } else {
    // The first of the codes with the name: Return, not the keypad's Enter.
    for (const QtKeyName& n : qtNames)
      if (code == 0 && key->name == n.name) code = n.code;
    if (code == 0) return {};
  }
  std::int64_t bits = 0;
  const HotkeyModifiers& m = hotkey.modifiers;
  if (m.contains(HotkeyModifiers::shift())) bits |= qtShift;
  if (m.contains(HotkeyModifiers::control())) bits |= qtControl;
  if (m.contains(HotkeyModifiers::option())) bits |= qtAlt;
  if (m.contains(HotkeyModifiers::command())) bits |= qtMeta;
  std::vector<std::int64_t> keys;
  // The US layout's shifted symbols of the digits and punctuation keys.
  constexpr std::string_view plain = "1234567890-=[]\\;',./`", shifted = "!@#$%^&*()_+{}|:\"<>?~";
  // For Ctrl+Shift+3, "3" is at index 2, where shifted has "#", so the result is Ctrl with 0x23
  // and then Ctrl+Shift with 0x33. The two strings must stay aligned character for character. The
  // length test keeps a longer name from matching as a piece of plain.
  if (std::size_t at = plain.find(key->name); (bits & qtShift) && key->name.size() == 1 && at != std::string_view::npos)
    keys.push_back((bits & ~qtShift) | shifted[at]);
  keys.push_back(bits | code);
  return keys;
}

std::vector<DesktopKeyClash> clashes(const std::vector<DesktopKeyBinding>& bindings,
                                     const std::map<HotkeyAction, Hotkey>& wanted) {
  std::vector<DesktopKeyClash> out;
  for (const DesktopKeyBinding& binding : bindings)
    for (const std::string& key : binding.keys) {
      // A key text that can't be read is skipped, so it never counts as a clash and without leaves
      // it on the binding.
      std::optional<Hotkey> hotkey = binding.desktop == "KDE" ? fromKdeText(key) : fromAccelerator(key);
      if (!hotkey) continue;
      for (const auto& [action, shortcut] : wanted)
        if (shortcut == *hotkey) {
          out.push_back({binding, key, action});
          // One clash per key is enough: the first action in the map's order that wants it is the
          // one reported.
          break;
        }
    }
  return out;
}

// The list may hold clashes of other bindings too, so desktop and id are compared along with the
// key's text. The binding passed in stays as it was, and the copy can end up with no keys at all.
DesktopKeyBinding without(const DesktopKeyBinding& binding, const std::vector<DesktopKeyClash>& clashes) {
  DesktopKeyBinding left = binding;
  std::erase_if(left.keys, [&](const std::string& key) {
    return std::any_of(clashes.begin(), clashes.end(), [&](const DesktopKeyClash& c) {
      return c.binding.desktop == binding.desktop && c.binding.id == binding.id && c.key == key;
    });
  });
  return left;
}

std::vector<DesktopKeyBinding> handedOver(const std::optional<Json>& stored) {
  std::vector<DesktopKeyBinding> out;
  if (!stored || !stored->is_array()) return out;
  // An item that fromJson rejects is left out without losing the others, which keep their order.
  for (const Json& value : *stored)
    if (auto binding = DesktopKeyBinding::fromJson(value)) out.push_back(std::move(*binding));
  return out;
}

Json storing(const std::vector<DesktopKeyBinding>& bindings) {
  // Starting from an array makes an empty list come out as an empty array instead of null.
  Json out = Json::array();
  for (const DesktopKeyBinding& binding : bindings) out.push_back(binding.toJson());
  return out;
}

}  // namespace DesktopKeys

}  // namespace pictrove
