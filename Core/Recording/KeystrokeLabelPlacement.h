#pragma once
// Where the key label of the clicks-and-keys overlay sits: inside what is
// recorded, so that an area recording shows it too. Top-left coordinates,
// y growing downwards.
#include "Core/Base/Geometry.h"

namespace pictrove::KeystrokeLabelPlacement {

// The label's bottom edge stays this far above the recorded area's bottom.
inline constexpr double aboveBottom = 90;

// The frame of a label of `label` size: centred across `recorded`, its
// bottom `aboveBottom` above the area's bottom, or centred up and down
// where the area is too low for that.
Rect frame(Size label, Rect recorded);

}  // namespace pictrove::KeystrokeLabelPlacement
