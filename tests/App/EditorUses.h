#pragma once
// What the editor works through: the model fixture's model hands it over as
// the application's root does.
#include "App/AI/AIController.h"
#include "App/Editor/EditorSession.h"
#include "App/Settings/WindowCoordinator.h"
#include "App/Shell/AppModel.h"

namespace pictrove {

inline EditorSession::Uses editorUses(AppModel& model) { return model.editorUses(); }

}  // namespace pictrove
