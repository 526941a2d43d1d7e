#pragma once
#include <optional>
#include <string>
#include <vector>

#include "Core/Base/EnumTable.h"
#include "Core/Hotkeys/HotkeyModifiers.h"
#include "Core/Base/Json.h"

namespace pictrove {

// One click or shortcut logged while a recording ran.
struct ReproEvent {
  enum class Kind { click, rightClick, key };

  Kind kind = Kind::click;
  double time = 0;  // seconds of recorded video
  std::optional<int> clickCount;
  std::optional<double> x;  // points from the left of the recorded area
  std::optional<double> y;  // points from the top, growing downwards
  std::optional<bool> inRecording;
  std::optional<std::string> app;
  std::optional<std::string> bundleID;
  std::optional<std::string> window;
  std::optional<std::string> role;
  std::optional<std::string> subrole;
  std::optional<std::string> title;
  std::optional<std::string> keys;
  std::optional<std::string> keyName;
  std::optional<std::vector<std::string>> modifiers;

  // "control", "option", "shift", "command" for the members of the set, in that order.
  static std::vector<std::string> modifierNames(HotkeyModifiers modifiers);

  friend bool operator==(const ReproEvent&, const ReproEvent&) = default;

  Json toJson() const;
  // Strict: nullopt when "kind" or "time" is missing, the kind is unknown or
  // a present member has the wrong type. Null reads as absent.
  static std::optional<ReproEvent> fromJson(const Json& v);
};

template <>
struct EnumTraits<ReproEvent::Kind> {
  static constexpr std::array cases{EnumCase{ReproEvent::Kind::click, "click"},
                                    EnumCase{ReproEvent::Kind::rightClick, "rightClick"},
                                    EnumCase{ReproEvent::Kind::key, "key"}};
};

}  // namespace pictrove
