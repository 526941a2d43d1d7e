/*
 * Lists the kinds of capture an action can ask for and ties each to its text name for the shared
 * enum table.
 */
#pragma once
#include "Core/Base/EnumTable.h"

namespace pictrove {

// What an action works on.
enum class ActionInput { nothing, screenshot, recording, anyCapture };

template <>
struct EnumTraits<ActionInput> {
  static constexpr std::array cases{
      EnumCase{ActionInput::nothing, "nothing"}, EnumCase{ActionInput::screenshot, "screenshot"},
      EnumCase{ActionInput::recording, "recording"}, EnumCase{ActionInput::anyCapture, "anyCapture"}};
};

}  // namespace pictrove
