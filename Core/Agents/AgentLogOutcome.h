/*
 * Pairs each outcome with a lowercase name in a table and with a separate title for display: a
 * limited request is "limited" in one and "Too many" in the other.
 */
#pragma once
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove {

// How a logged agent request ended.
enum class AgentLogOutcome { done, denied, failed, limited };

template <>
struct EnumTraits<AgentLogOutcome> {
  static constexpr std::array cases{EnumCase{AgentLogOutcome::done, "done"}, EnumCase{AgentLogOutcome::denied, "denied"},
                                    EnumCase{AgentLogOutcome::failed, "failed"},
                                    EnumCase{AgentLogOutcome::limited, "limited"}};
};

// English source text; the settings pane translates it.
constexpr std::string_view title(AgentLogOutcome outcome) {
  switch (outcome) {
    case AgentLogOutcome::done: return "Done";
    case AgentLogOutcome::denied: return "Denied";
    case AgentLogOutcome::failed: return "Failed";
    case AgentLogOutcome::limited: return "Too many";
  }
  // Reached only by a value outside the four enumerators, such as one cast from an integer; the
  // title is then empty.
  return {};
}

}  // namespace pictrove
