#pragma once
#include <map>
#include <optional>
#include <string_view>

#include "Core/Base/EnumTable.h"
#include "Core/Hotkeys/Hotkey.h"

namespace pictrove {

// The fourteen things that can carry a global shortcut. The raw value is the
// key in the settings record's shortcut map; the case order is the order of
// the settings list and of duplicate reports.
enum class HotkeyAction {
  captureArea,
  captureWindow,
  captureFullScreen,
  recordScreen,
  captureSameArea,
  showHistory,
  captureElement,
  captureScrolling,
  captureText,
  captureBar,
  pixelRuler,
  pickColor,
  explainError,
  sendToAgent,
};

template <>
struct EnumTraits<HotkeyAction> {
  static constexpr std::array cases{
      EnumCase{HotkeyAction::captureArea, "captureArea"},
      EnumCase{HotkeyAction::captureWindow, "captureWindow"},
      EnumCase{HotkeyAction::captureFullScreen, "captureFullScreen"},
      EnumCase{HotkeyAction::recordScreen, "recordScreen"},
      EnumCase{HotkeyAction::captureSameArea, "captureSameArea"},
      EnumCase{HotkeyAction::showHistory, "showHistory"},
      EnumCase{HotkeyAction::captureElement, "captureElement"},
      EnumCase{HotkeyAction::captureScrolling, "captureScrolling"},
      EnumCase{HotkeyAction::captureText, "captureText"},
      EnumCase{HotkeyAction::captureBar, "captureBar"},
      EnumCase{HotkeyAction::pixelRuler, "pixelRuler"},
      EnumCase{HotkeyAction::pickColor, "pickColor"},
      EnumCase{HotkeyAction::explainError, "explainError"},
      EnumCase{HotkeyAction::sendToAgent, "sendToAgent"},
  };
};

std::string_view title(HotkeyAction action);

// Control and shift with the action's key.
Hotkey defaultHotkey(HotkeyAction action);

// The macOS screenshot shortcut that does the same thing, if any.
std::optional<Hotkey> systemEquivalent(HotkeyAction action);

// Every action with its default shortcut.
std::map<HotkeyAction, Hotkey> hotkeyActionDefaults();

// The defaults, with Capture Area, Capture Full Screen and Record Screen on
// the macOS screenshot shortcuts they replace.
std::map<HotkeyAction, Hotkey> hotkeyActionSystemReplacements();

}  // namespace pictrove
