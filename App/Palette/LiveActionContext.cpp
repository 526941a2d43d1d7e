#include "App/Palette/LiveActionContext.h"

#include "App/Editor/EditorSession.h"
#include "App/OpenImages/OpenImages.h"
#include "App/Recording/RecordingController.h"

namespace pictrove::LiveActionContext {

ActionContext of(const PaletteTarget& target, const State& state) {
  using R = ActionRequirement;
  ActionContext context;
  context.surface = target.surface;
  std::set<R>& met = context.met;
  switch (target.kind) {
    case PaletteTarget::Kind::card:
      context.subject = target.item->kind;
      met.insert(target.item->isSaved ? R::savedFile : R::canSave);
      break;
    case PaletteTarget::Kind::entry:
      if (target.entry) context.subject = target.entry->kind;
      met.insert(R::savedFile);
      break;
    case PaletteTarget::Kind::editor:
      context.subject = CaptureKind::screenshot;
      met.insert(R::canSave);
      if (target.editor && target.editor->session().fileURL()) met.insert(R::savedFile);
      break;
  }
  const CapturePreferences& p = state.preferences;
  // Copy Text, Translate and Captions need engines this
  // build lacks; the import source is not here either.
  if (p.ai.autoRedact || p.ai.copyText) met.insert(R::hideSensitiveInfo);
  if (p.ai.explainErrors) met.insert(R::explainError);
  if (p.ai.askAI && state.engineIsOn()) met.insert(R::askAI);
  // Text reading is always there, so the switch alone decides.
  if (p.ai.search) met.insert(R::search);
  const RecordingController& recorder = state.recorder;
  if (recorder.isRecording()) {
    met.insert(R::recording);
    met.insert(recorder.isPaused() ? R::paused : R::recordingRunning);
  } else {
    met.insert(R::notRecording);
  }
  if (!state.history.entries.empty()) met.insert(R::history);
  if (p.recording.writeReproSteps) met.insert(R::reproSteps);
  if (p.beforeAfterPairs) met.insert(R::beforeAfter);
  if (p.elementCapture.enabled) met.insert(R::elementCapture);
  if (p.recording.trimBeforeSaving) met.insert(R::trimRecordings);
  for (const auto& set : {p.switchesOn(), p.captureModeRequirementsMet(), p.measureAndOpenSwitchesOn()})
    met.insert(set.begin(), set.end());
  if (OpenImages::clipboardImageSource()) met.insert(R::clipboardImage);
  // Sync runs once it is on and knows its server.
  if (state.syncRuns()) met.insert(R::iCloudSync);
  return context;
}

}  // namespace pictrove::LiveActionContext
