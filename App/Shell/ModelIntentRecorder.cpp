#include "App/Shell/ModelIntentRecorder.h"

#include "App/Recording/CountdownWindow.h"
#include "App/Recording/RecordingController.h"
#include "App/Recording/RecordingStage.h"
#include "App/Shell/AppModel.h"
#include "App/Shell/IntentRunner.h"

namespace pictrove {

ModelIntentRecorder::ModelIntentRecorder(AppModel& model) : model_(model) {
  connect(&model.recorder(), &RecordingController::changed, this, [this] {
    if (changed) changed();
  });
}

bool ModelIntentRecorder::isRecording() const { return model_.recorder().isRecording(); }

bool ModelIntentRecorder::isCountingDown() const { return model_.recordingStage().countdown() != nullptr; }

void ModelIntentRecorder::toggle(std::function<void()> done) {
  model_.toggleRecording();
  IntentRunner::whenFlowEnds(model_, this, std::move(done));
}

void ModelIntentRecorder::stop() { model_.recorder().stop(); }

void ModelIntentRecorder::cancelCountdown() {
  if (CountdownWindow* countdown = model_.recordingStage().countdown()) countdown->cancel();
}

}  // namespace pictrove
