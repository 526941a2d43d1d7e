/*
 * Places the label from the area's bottom edge: 60 high in 1000 leaves a gap of 90, in 200 a
 * centred 70.
 */
#include "Core/Recording/KeystrokeLabelPlacement.h"

#include <algorithm>

namespace pictrove::KeystrokeLabelPlacement {

Rect frame(Size label, Rect recorded) {
  const Rect area = recorded.standardized();
  const double gap = std::clamp((area.height() - label.height) / 2, 0.0, aboveBottom);
  return {area.midX() - label.width / 2, area.maxY() - gap - label.height, label.width, label.height};
}

}  // namespace pictrove::KeystrokeLabelPlacement
