#pragma once
// The desktop's own screenshot key bindings, as GNOME, KDE Plasma and Xfce
// keep them, and which of their keys a Pictrove shortcut wants: read, handed
// over (the keys taken off the desktop's binding, what it held kept) and
// given back.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Base/Json.h"
#include "Core/Hotkeys/Hotkey.h"
#include "Core/Hotkeys/HotkeyAction.h"

namespace pictrove {

struct DesktopKeyBinding {
  std::string desktop;            // "GNOME", "KDE", "Xfce"
  std::string id;                 // the desktop's own name of the binding
  std::string title;              // what it does, for the person
  std::vector<std::string> keys;  // in the desktop's own text ("<Shift>Print", "Meta+Shift+4")

  friend bool operator==(const DesktopKeyBinding&, const DesktopKeyBinding&) = default;
  Json toJson() const;
  static std::optional<DesktopKeyBinding> fromJson(const Json& value);
};

// A desktop binding's key that one of Pictrove's shortcuts wants.
struct DesktopKeyClash {
  DesktopKeyBinding binding;
  std::string key;
  HotkeyAction action = HotkeyAction::captureArea;

  friend bool operator==(const DesktopKeyClash&, const DesktopKeyClash&) = default;
};

namespace DesktopKeys {

// The defaults key of the bindings as they were before they were handed over.
inline constexpr std::string_view handedOverKey = "desktopScreenshotKeys.handedOver";

// GTK's accelerator text, which GNOME and Xfce store ("<Shift><Control>4",
// "<Primary><Alt>s", "<Super>F5"). Command is the Super key. None for a key
// Pictrove has no name for ("XF86Calculator").
std::optional<Hotkey> fromAccelerator(std::string_view text);
// KDE's key text ("Meta+Shift+4", "Ctrl+Alt+S").
std::optional<Hotkey> fromKdeText(std::string_view text);
// KDE's key as an integer: a Qt key code with Qt's modifier bits.
std::optional<Hotkey> fromQtKey(std::int64_t key);
std::optional<std::string> kdeText(std::int64_t key);
// A shortcut as KDE's kglobalaccel holds it, the key it matches first: Plasma
// on Wayland reads Shift with a digit or a punctuation key as the shifted
// symbol without Shift (Ctrl+Shift+3 arrives as Ctrl+#, on a US layout), so
// that form comes first and Qt's plain one after it. Empty for a key Qt has
// no code for here.
std::vector<std::int64_t> qtKeys(const Hotkey& hotkey);

// The keys of `bindings` that the shortcuts in `wanted` use, in order.
std::vector<DesktopKeyClash> clashes(const std::vector<DesktopKeyBinding>& bindings,
                                     const std::map<HotkeyAction, Hotkey>& wanted);
// The binding without its keys that clash, as it is handed over.
DesktopKeyBinding without(const DesktopKeyBinding& binding, const std::vector<DesktopKeyClash>& clashes);

// The stored list of bindings as they were; an unreadable value reads as none.
std::vector<DesktopKeyBinding> handedOver(const std::optional<Json>& stored);
Json storing(const std::vector<DesktopKeyBinding>& bindings);

}  // namespace DesktopKeys

}  // namespace pictrove
