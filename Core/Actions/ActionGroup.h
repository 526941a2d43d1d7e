/*
 * Gives each group two texts, the name in its EnumTraits table and the heading from title(), so a
 * new group needs an entry in both.
 */
#pragma once
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove {

// The section of the Actions settings that lists an action.
enum class ActionGroup { capture, recording, thisCapture, ai, agent, app };

template <>
struct EnumTraits<ActionGroup> {
  static constexpr std::array cases{
      EnumCase{ActionGroup::capture, "capture"}, EnumCase{ActionGroup::recording, "recording"},
      EnumCase{ActionGroup::thisCapture, "thisCapture"}, EnumCase{ActionGroup::ai, "ai"},
      EnumCase{ActionGroup::agent, "agent"}, EnumCase{ActionGroup::app, "app"}};
};

// The heading can differ from the table name: thisCapture becomes "On a capture".
constexpr std::string_view title(ActionGroup group) {
  switch (group) {
    case ActionGroup::capture: return "Capture";
    case ActionGroup::recording: return "Recording";
    case ActionGroup::thisCapture: return "On a capture";
    case ActionGroup::ai: return "AI";
    case ActionGroup::agent: return "Send to Agent";
    case ActionGroup::app: return "App";
  }
  // Reached only by a value outside the enumerators; the heading is then empty.
  return {};
}

}  // namespace pictrove
