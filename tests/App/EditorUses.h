#pragma once
// What the editor works through, taken from the model fixture's model as
// the application's root hands it over.
#include "App/AI/AIController.h"
#include "App/Editor/EditorSession.h"
#include "App/Settings/WindowCoordinator.h"
#include "App/Shell/AppModel.h"

namespace pictrove {

inline EditorSession::Uses editorUses(AppModel& model) {
  return {model.state(),
          model.paths(),
          model.clipboard(),
          model.historyService(),
          model.sendToAgent(),
          [&model] { return model.now(); },
          [&model] { return model.timeZone(); },
          [&model]() -> AIController& { return model.ai(); },
          [&model](SettingsTab tab) { model.windows().showSettings(tab); }};
}

}  // namespace pictrove
