#pragma once
// The one place where a catalogue action becomes the application's
// operation: on its subject, or on nothing for the actions that need none.
#include <optional>

#include "App/Palette/PaletteTarget.h"
#include "Core/Actions/ActionID.h"
#include "Core/Base/Uuid.h"

namespace pictrove {

class AppModel;

namespace ActionRunner {

// Runs the action; asks nothing about its availability (callers do), and
// beeps where it has no meaning for its subject. `destination` is the
// Send to Agent destination of a palette row that names one.
void run(const ActionID& id, const std::optional<Uuid>& destination, const PaletteTarget& target, AppModel& model);

// What every caller outside the palette's own rows uses: runs the action
// only when it is enabled for the subject, else beeps. True when it ran.
bool runIfEnabled(const ActionID& id, const PaletteTarget& target, AppModel& model);

}  // namespace ActionRunner
}  // namespace pictrove
