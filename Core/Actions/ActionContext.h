#pragma once
#include <optional>
#include <set>

#include "Core/Actions/ActionRequirement.h"
#include "Core/Actions/ActionSurface.h"
#include "Core/Settings/CaptureKind.h"

namespace pictrove {

// Where the palette or an action shortcut acts, on what, and which
// requirements hold right now (the caller works those out).
struct ActionContext {
  ActionSurface surface = ActionSurface::menuBar;
  std::optional<CaptureKind> subject;  // none: there is no capture
  std::set<ActionRequirement> met;

  friend bool operator==(const ActionContext&, const ActionContext&) = default;
};

}  // namespace pictrove
