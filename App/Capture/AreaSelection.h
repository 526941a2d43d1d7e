#pragma once
#include <optional>

#include <QImage>

#include "Core/Capture/DisplayInfo.h"
#include "Core/Base/Geometry.h"

namespace pictrove {

// What an area is picked for; only the hint text differs. `windowAsArea`: a
// screenshot of a window where the desktop lets no program pick one.
enum class AreaPurpose { screenshot, recording, scrolling, captureText, explainError, sendToAgent, windowAsArea };

// A picked area: the display, the rectangle in its display-local points and
// the display's still when the caller gave one.
struct AreaSelection {
  DisplayInfo display;
  Rect rect;
  std::optional<QImage> frozenImage;
};

}  // namespace pictrove
