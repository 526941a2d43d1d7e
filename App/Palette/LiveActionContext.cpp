/*
 * Works out which requirements of the action catalogue hold at this moment for one palette target.
 * It starts from the surface and the subject, then adds to one set what the preferences, the
 * recorder, the history and the callbacks allow; nothing is taken out again, so a requirement that
 * isn't added counts as unmet.
 */
#include "App/Palette/LiveActionContext.h"

#include <utility>

#include "App/Editor/EditorSession.h"
#include "App/Recording/RecordingController.h"

namespace pictrove::LiveActionContext {

ActionContext of(const PaletteTarget& target, const State& state) {
  using R = ActionRequirement;
  ActionContext context;
  context.surface = target.surface;
  std::set<R>& met = context.met;
  switch (target.kind) {
    case PaletteTarget::Kind::card:
      // A card must come with its item. It meets exactly one of savedFile and canSave, while an
      // editor can meet both.
      context.subject = target.item->kind;
      met.insert(target.item->isSaved ? R::savedFile : R::canSave);
      break;
    case PaletteTarget::Kind::entry:
      // Without an entry the subject keeps the context's default.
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
  // A switched-off feature can't run: the AI need not be asked, nor made.
  static constexpr std::pair<AIFeature, R> features[] = {{AIFeature::copyText, R::copyText},
                                                         {AIFeature::translate, R::translate},
                                                         {AIFeature::captions, R::captions},
                                                         {AIFeature::search, R::search}};
  for (auto [feature, requirement] : features)
    if (p.ai.isOn(feature) && state.aiCanRun(feature)) met.insert(requirement);
  // Either switch is enough, and aiCanRun isn't asked.
  if (p.ai.autoRedact || p.ai.copyText) met.insert(R::hideSensitiveInfo);
  if (p.ai.explainErrors) met.insert(R::explainError);
  // The switch is tested first, so engineIsOn isn't called while Ask AI is off.
  if (p.ai.askAI && state.engineIsOn()) met.insert(R::askAI);
  const RecordingController& recorder = state.recorder;
  if (recorder.isRecording()) {
    met.insert(R::recording);
    // A recording meets two requirements: recording itself, and either paused or recordingRunning.
    // Without one, only notRecording is met.
    met.insert(recorder.isPaused() ? R::paused : R::recordingRunning);
  } else {
    met.insert(R::notRecording);
  }
  if (!state.history.entries.empty()) met.insert(R::history);
  if (p.recording.writeReproSteps) met.insert(R::reproSteps);
  if (p.beforeAfterPairs) met.insert(R::beforeAfter);
  if (p.elementCapture.enabled) met.insert(R::elementCapture);
  if (p.recording.trimBeforeSaving) met.insert(R::trimRecordings);
  // The three sets may overlap each other or what is already met; a set keeps one of each.
  for (const auto& set : {p.switchesOn(), p.captureModeRequirementsMet(), p.measureAndOpenSwitchesOn()})
    met.insert(set.begin(), set.end());
  // The one callback that may be left unset. The others are called without a test, and an empty
  // std::function throws.
  if (state.clipboardImage && state.clipboardImage()) met.insert(R::clipboardImage);
  // Sync runs once it is on and knows its server.
  if (state.syncRuns()) met.insert(R::iCloudSync);
  if (state.importSourceHere()) met.insert(R::cleanShotInstalled);
  return context;
}

}  // namespace pictrove::LiveActionContext
