/*
 * Names the three capture modes and pairs each with its text through EnumTraits, so a new mode
 * needs an entry in both lists.
 */
#pragma once
#include "Core/Base/EnumTable.h"

namespace pictrove {

enum class CaptureMode { area, window, fullScreen };

template <>
struct EnumTraits<CaptureMode> {
  static constexpr std::array cases{EnumCase{CaptureMode::area, "area"}, EnumCase{CaptureMode::window, "window"},
                                    EnumCase{CaptureMode::fullScreen, "fullScreen"}};
};

}  // namespace pictrove
