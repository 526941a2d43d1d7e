/*
 * Forwards the intents' recorder calls to the model's recording service, its controller and its
 * stage, and passes the controller's change signal on to `changed`.
 */
#include "App/Shell/ModelIntentRecorder.h"

#include "App/Recording/CountdownWindow.h"
#include "App/Recording/RecordingController.h"
#include "App/Recording/RecordingService.h"
#include "App/Recording/RecordingStage.h"
#include "App/Shell/AppModel.h"
#include "App/Shell/IntentRunner.h"

namespace pictrove {

ModelIntentRecorder::ModelIntentRecorder(AppModel& model) : model_(model) {
  connect(&model.recording().recorder(), &RecordingController::changed, this, [this] {
    // Tested at each signal, because IntentService sets `changed` after this object is built and
    // clears it in its destructor.
    if (changed) changed();
  });
}

bool ModelIntentRecorder::isRecording() const { return model_.recording().recorder().isRecording(); }

// The countdown window's existence is the state itself; no separate flag has to be kept in step.
bool ModelIntentRecorder::isCountingDown() const { return model_.recording().stage().countdown() != nullptr; }

void ModelIntentRecorder::toggle(std::function<void()> done) {
  model_.recording().toggleRecording();
  IntentRunner::whenFlowEnds(model_, this, std::move(done));
}

void ModelIntentRecorder::stop() { model_.recording().recorder().stop(); }

void ModelIntentRecorder::cancelCountdown() {
  // Without a countdown window there is nothing to cancel, and the call has no effect.
  if (CountdownWindow* countdown = model_.recording().stage().countdown()) countdown->cancel();
}

}  // namespace pictrove
