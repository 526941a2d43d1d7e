/*
 * Lists the outside agents that can be set up, with a text key for each through EnumTraits and a
 * title to display. A new target needs an entry in the case table and the title switch as well as
 * in the enum.
 */
#pragma once
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove {

// The outside agents Pictrove has an install snippet for.
enum class AgentInstallTarget { claudeCode, codex, cursor };

template <>
struct EnumTraits<AgentInstallTarget> {
  static constexpr std::array cases{EnumCase{AgentInstallTarget::claudeCode, "claudeCode"},
                                    EnumCase{AgentInstallTarget::codex, "codex"},
                                    EnumCase{AgentInstallTarget::cursor, "cursor"}};
};

// Product names, never translated.
constexpr std::string_view title(AgentInstallTarget target) {
  switch (target) {
    case AgentInstallTarget::claudeCode: return "Claude Code";
    case AgentInstallTarget::codex: return "Codex";
    case AgentInstallTarget::cursor: return "Cursor";
  }
  return {};
}

}  // namespace pictrove
