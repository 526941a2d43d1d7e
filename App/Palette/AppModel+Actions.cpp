// What the live state says about the catalogue's requirements, and the
// shortcut the palette shows beside an action.

#include "App/AI/AIController.h"
#include "App/Editor/EditorSession.h"
#include "App/OpenImages/OpenImages.h"
#include "App/Palette/CommandPalette.h"
#include "App/Recording/RecordingController.h"
#include "App/Recording/RecordingService.h"
#include "App/Shell/AppModel.h"
#include "App/Sync/SyncService.h"

namespace pictrove {

CommandPalette& AppModel::palette() {
  if (!palette_) palette_ = std::make_unique<CommandPalette>(*this);
  return *palette_;
}

ActionContext AppModel::actionContext(const PaletteTarget& target) {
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
  const CapturePreferences& p = preferences();
  // Copy Text, Translate and Captions need engines this
  // build lacks; the import source is not here either.
  if (p.ai.autoRedact || p.ai.copyText) met.insert(R::hideSensitiveInfo);
  if (p.ai.explainErrors) met.insert(R::explainError);
  if (p.ai.askAI && ai().sibraAI().isOn()) met.insert(R::askAI);
  // Text reading is always there, so the switch alone decides.
  if (p.ai.search) met.insert(R::search);
  const RecordingController& recorder = recording_->recorder();
  if (recorder.isRecording()) {
    met.insert(R::recording);
    met.insert(recorder.isPaused() ? R::paused : R::recordingRunning);
  } else {
    met.insert(R::notRecording);
  }
  if (!history().entries.empty()) met.insert(R::history);
  if (p.recording.writeReproSteps) met.insert(R::reproSteps);
  if (p.beforeAfterPairs) met.insert(R::beforeAfter);
  if (p.elementCapture.enabled) met.insert(R::elementCapture);
  if (p.recording.trimBeforeSaving) met.insert(R::trimRecordings);
  for (const auto& set : {p.switchesOn(), p.captureModeRequirementsMet(), p.measureAndOpenSwitchesOn()})
    met.insert(set.begin(), set.end());
  if (OpenImages::clipboardImageSource()) met.insert(R::clipboardImage);
  // Sync runs once it is on and knows its server.
  if (sync().preferences().enabled && sync().hasServer()) met.insert(R::iCloudSync);
  return context;
}

std::optional<Hotkey> AppModel::hotkey(const AppAction& action) const {
  if (action.shortcut) {
    auto it = preferences().hotkeys.find(*action.shortcut);
    if (it != preferences().hotkeys.end()) return it->second;
    return std::nullopt;
  }
  auto it = preferences().actions.hotkeys.find(action.id);
  if (it != preferences().actions.hotkeys.end()) return it->second;
  return std::nullopt;
}

}  // namespace pictrove
