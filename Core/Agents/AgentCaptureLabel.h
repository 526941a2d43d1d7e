#pragma once
// The mark a capture can carry for a before-and-after pair. Its raw value
// travels in results, the request log and the label kept with a capture file.

#include "Core/Base/EnumTable.h"

namespace pictrove {

enum class AgentCaptureLabel { before, after };

template <>
struct EnumTraits<AgentCaptureLabel> {
  static constexpr std::array cases{EnumCase{AgentCaptureLabel::before, "before"},
                                    EnumCase{AgentCaptureLabel::after, "after"}};
};

}  // namespace pictrove
