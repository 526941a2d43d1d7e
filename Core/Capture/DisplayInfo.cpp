/*
 * Converts a display's size from points to whole pixels, rounding each side separately.
 */
#include "Core/Capture/DisplayInfo.h"

#include "Core/Base/Rounding.h"

namespace pictrove {

Size DisplayInfo::pixelSize() const {
  return {Rounding::rounded(frame.width() * scale), Rounding::rounded(frame.height() * scale)};
}

}  // namespace pictrove
