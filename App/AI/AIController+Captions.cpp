#include "App/AI/AIController.h"

#include "App/Palette/CommandPalette.h"
#include "App/Shell/AppModel.h"
#include "Core/AI/AIRouter.h"
#include "Platform/ClipboardWriter.h"
#include "Platform/Linux/Files/PrivateFolder.h"

namespace pictrove {

RecordingCaptions& AIController::captions() {
  if (captions_) return *captions_;
  const Environment environment = model_.paths().environment;
  auto transcriber = std::make_shared<const SpeechTranscriber>([environment](std::error_code& error) {
    return PrivateFolder::folder(environment, "Pictrove Transcripts", error);
  });
  RecordingCaptions::Hooks hooks;
  hooks.preferences = [this] { return model_.preferences().ai; };
  hooks.canRun = [this, transcriber] {
    return AIRouter::canRun(AIFeature::captions, model_.preferences().ai,
                            {{AIProviderID::speech, transcriber->availability()}});
  };
  hooks.problem = [this](const std::string& sentence) {
    if (lastProblem_ == sentence) return;
    lastProblem_ = sentence;
    Q_EMIT lastProblemChanged();
  };
  hooks.index = [this](const std::filesystem::path& recording, const std::string& transcript) {
    updateIndex(recording.string(), transcript, std::nullopt);
  };
  hooks.copy = [this](const std::string& text) { model_.clipboard().copyText(text); };
  hooks.beep = [this] { model_.palette().desktop.beep(); };
  hooks.present = [this](const std::string& sentence) { model_.present(sentence); };
  captions_ = std::make_unique<RecordingCaptions>(std::move(transcriber), std::move(hooks));
  return *captions_;
}

void AIController::recordingFinished(const std::filesystem::path& recording) { captions().recordingFinished(recording); }

void AIController::copyTranscript(const std::filesystem::path& recording) { captions().copyTranscript(recording); }

}  // namespace pictrove
