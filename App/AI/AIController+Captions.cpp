/*
 * Makes the recording captions at their first use and passes finished recordings and transcript
 * requests on to them. The captions reach the rest of the app through the hooks filled in here:
 * preferences, the problem line, the search index, the clipboard, sounds and messages.
 */
#include "App/AI/AIController.h"

#include "App/Shell/AppState.h"
#include "Core/AI/AIRouter.h"
#include "Platform/ClipboardWriter.h"
#include "Platform/Linux/Files/PrivateFolder.h"

namespace pictrove {

RecordingCaptions& AIController::captions() {
  load();
  if (captions_) return *captions_;
  const Environment environment = paths_.environment;
  auto transcriber = std::make_shared<const SpeechTranscriber>([environment](std::error_code& error) {
    return PrivateFolder::folder(environment, "Pictrove Transcripts", error);
  });
  RecordingCaptions::Hooks hooks;
  hooks.preferences = [this] { return state_.preferences().ai; };
  // Speech is asked afresh each time instead of being read from availability_, whose answer may
  // date from an earlier refresh. The hook holds its own share of the transcriber, so moving the
  // other one below leaves it valid.
  hooks.canRun = [this, transcriber] {
    return AIRouter::canRun(AIFeature::captions, state_.preferences().ai,
                            {{AIProviderID::speech, transcriber->availability()}});
  };
  hooks.problem = [this](const std::string& sentence) {
    if (lastProblem_ == sentence) return;
    lastProblem_ = sentence;
    Q_EMIT lastProblemChanged();
  };
  // updateIndex drops the transcript when search is off or the recording is no longer in the
  // history.
  hooks.index = [this](const std::filesystem::path& recording, const std::string& transcript) {
    updateIndex(recording.string(), transcript, std::nullopt);
  };
  hooks.copy = [this](const std::string& text) { clipboard_.copyText(text); };
  hooks.beep = hooks_.beep;
  hooks.present = hooks_.present;
  captions_ = std::make_unique<RecordingCaptions>(std::move(transcriber), std::move(hooks));
  return *captions_;
}

void AIController::recordingFinished(const std::filesystem::path& recording) { captions().recordingFinished(recording); }

void AIController::copyTranscript(const std::filesystem::path& recording) { captions().copyTranscript(recording); }

}  // namespace pictrove
