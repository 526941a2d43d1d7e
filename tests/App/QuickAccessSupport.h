#pragma once
// The Quick Access cards on a test's model, made with what the root hands
// the delegate for them and the test's desktop, and up as the delegate puts
// them up.
#include <memory>
#include <utility>

#include "App/Capture/CaptureService.h"
#include "App/Palette/CommandPalette.h"
#include "App/QuickAccess/QuickAccessController.h"
#include "App/Shell/AppModel.h"

namespace pictrove {

inline std::unique_ptr<QuickAccessController> makeQuickAccess(AppModel& model, QuickAccessController::Desktop desktop) {
  auto cards = std::make_unique<QuickAccessController>(model.quickAccessUses(), std::move(desktop));
  model.shellWindows().quickAccess = cards.get();
  model.shellWindows().cards = cards.get();
  return cards;
}

}  // namespace pictrove
