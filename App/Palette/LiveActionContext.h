#pragma once
// What the live state meets of the action catalogue's requirements for one
// place the palette opens over.
#include <functional>

#include "App/Palette/PaletteTarget.h"
#include "Core/AI/AIFeature.h"
#include "Core/Actions/ActionContext.h"
#include "Core/History/CaptureHistory.h"
#include "Core/Settings/CapturePreferences.h"

namespace pictrove {

class RecordingController;

namespace LiveActionContext {

struct State {
  const CapturePreferences& preferences;
  const RecordingController& recorder;
  const CaptureHistory& history;
  // Whether an AI engine is chosen and on; asked only while Ask AI is.
  std::function<bool()> engineIsOn;
  // Whether sync is on and knows its server.
  std::function<bool()> syncRuns;
  // Whether an AI feature can run; asked only while its switch is on.
  std::function<bool(AIFeature)> aiCanRun;
  // Whether the other tool's preferences are here to import.
  std::function<bool()> importSourceHere;
  // Whether the clipboard offers an image.
  std::function<bool()> clipboardImage;
};

ActionContext of(const PaletteTarget& target, const State& state);

}  // namespace LiveActionContext
}  // namespace pictrove
