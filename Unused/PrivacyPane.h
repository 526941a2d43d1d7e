#pragma once
#include "Core/Base/EnumTable.h"

namespace pictrove {

// The privacy panes the application sends people to; the raw value is the
// pane's anchor.
enum class PrivacyPane { screenRecording, accessibility, camera };

template <>
struct EnumTraits<PrivacyPane> {
  static constexpr std::array cases{EnumCase{PrivacyPane::screenRecording, "Privacy_ScreenCapture"},
                                    EnumCase{PrivacyPane::accessibility, "Privacy_Accessibility"},
                                    EnumCase{PrivacyPane::camera, "Privacy_Camera"}};
};

}  // namespace pictrove
