#pragma once
#include "App/Capture/CaptureItem.h"

namespace pictrove {

// Shows a new capture as a Quick Access card. Until the cards exist nothing
// is shown, and a capture held for its card stays in "Pictrove Held".
class QuickAccessPresenter {
 public:
  virtual ~QuickAccessPresenter() = default;
  virtual void show(const CaptureItem& item) = 0;
};

}  // namespace pictrove
