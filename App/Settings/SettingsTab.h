#pragma once
#include <array>
#include <optional>
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove {

// The tabs of the Settings window, in declaration order; `shownOrder` is the
// order on screen.
enum class SettingsTab { general, capture, shortcuts, quickAccess, recording, ai, agents, sendToAgent, actions };

template <>
struct EnumTraits<SettingsTab> {
  static constexpr std::array cases{
      EnumCase{SettingsTab::general, "general"},         EnumCase{SettingsTab::capture, "capture"},
      EnumCase{SettingsTab::shortcuts, "shortcuts"},     EnumCase{SettingsTab::quickAccess, "quickAccess"},
      EnumCase{SettingsTab::recording, "recording"},     EnumCase{SettingsTab::ai, "ai"},
      EnumCase{SettingsTab::agents, "agents"},           EnumCase{SettingsTab::sendToAgent, "sendToAgent"},
      EnumCase{SettingsTab::actions, "actions"}};
};

namespace SettingsTabs {

inline constexpr std::array shownOrder{SettingsTab::general,   SettingsTab::capture, SettingsTab::shortcuts,
                                       SettingsTab::actions,   SettingsTab::quickAccess, SettingsTab::recording,
                                       SettingsTab::ai,        SettingsTab::agents,  SettingsTab::sendToAgent};

// Exactly a raw value, letter case included.
inline std::optional<SettingsTab> fromRaw(std::string_view raw) {
  SettingsTab tab{};
  if (!fromString(raw, tab)) return std::nullopt;
  return tab;
}

// The tabs whose panes this build has; the others open General.
constexpr bool isAvailable(SettingsTab) { return true; }

}  // namespace SettingsTabs
}  // namespace pictrove
