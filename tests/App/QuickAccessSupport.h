#pragma once
// The Quick Access cards made from the model as the delegate makes them.
#include <memory>
#include <utility>

#include "App/Capture/CaptureService.h"
#include "App/QuickAccess/QuickAccessController.h"
#include "App/Shell/AppModel.h"

namespace pictrove {

inline std::unique_ptr<QuickAccessController> makeQuickAccess(AppModel& model, QuickAccessController::Desktop desktop) {
  return std::make_unique<QuickAccessController>(
      QuickAccessController::Uses{model.state(), model.screen(), model.capture()},
      QuickAccessController::Hooks{[&model] { return model.editor; }}, std::move(desktop));
}

}  // namespace pictrove
