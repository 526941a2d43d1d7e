/*
 * Turns one raw press into log data: one function maps a pointer position into the recorded area,
 * the other decides whether a key press is logged and under which names.
 */
#include "Core/Repro/ReproPress.h"

#include <cmath>

#include "Core/Base/Unicode.h"
#include "Core/Hotkeys/HotkeyKey.h"
#include "Core/Recording/KeystrokeLabel.h"

namespace pictrove::ReproPress {

Place place(Point pointer, double primaryHeight, const Rect& displayFrame, const Rect& recorded) {
  // Two flips cancel for the primary display: with height 900, pointer y 100 becomes global 800,
  // then local 100 again.
  Point global{pointer.x, primaryHeight - pointer.y};
  Point local{global.x - displayFrame.minX(), displayFrame.maxY() - global.y};
  Place out;
  out.x = std::round(local.x - recorded.minX());
  out.y = std::round(local.y - recorded.minY());
  // Tested on the unrounded point, so x 99.6 in an area 100 wide counts as inside although it is
  // reported as 100.
  out.inRecording = displayFrame.contains(global) && recorded.contains(local);
  return out;
}

std::optional<ReproEvent> key(std::uint32_t keyCode, HotkeyModifiers modifiers,
                              const std::optional<std::string>& characters, Focus focus, bool isRepeat,
                              double time) {
  if (isRepeat || SecureInput::isSecure(focus, modifiers)) return std::nullopt;
  std::optional<std::string> label = KeystrokeLabel::text(keyCode, modifiers, characters);
  if (!label) return std::nullopt;
  ReproEvent event;
  event.kind = ReproEvent::Kind::key;
  event.time = time;
  event.keys = label;
  // A key name from the table wins over the typed characters; with neither, keyName stays unset.
  if (const HotkeyKey* known = HotkeyKey::forCode(keyCode)) event.keyName = known->name;
  else if (characters && !characters->empty()) event.keyName = Unicode::lowercased(*characters);
  event.modifiers = ReproEvent::modifierNames(modifiers);
  return event;
}

}  // namespace pictrove::ReproPress
