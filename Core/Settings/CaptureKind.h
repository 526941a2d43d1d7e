#pragma once
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove {

enum class CaptureKind { screenshot, recording };

template <>
struct EnumTraits<CaptureKind> {
  static constexpr std::array cases{EnumCase{CaptureKind::screenshot, "screenshot"},
                                    EnumCase{CaptureKind::recording, "recording"}};
};

// The word for the kind in generated file names; never translated.
constexpr std::string_view fileWord(CaptureKind kind) {
  return kind == CaptureKind::screenshot ? "Screenshot" : "Recording";
}

}  // namespace pictrove
