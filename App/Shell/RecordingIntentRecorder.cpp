#include "App/Shell/RecordingIntentRecorder.h"

#include "App/Recording/CountdownWindow.h"
#include "App/Recording/RecordingController.h"
#include "App/Recording/RecordingService.h"
#include "App/Recording/RecordingStage.h"
#include "App/Shell/AppState.h"
#include "App/Shell/IntentRunner.h"

namespace pictrove {

RecordingIntentRecorder::RecordingIntentRecorder(RecordingService& recording, AppState& state, CaptureService& capture)
    : recording_(recording), state_(state), capture_(capture) {
  connect(&recording.recorder(), &RecordingController::changed, this, [this] {
    if (changed) changed();
  });
}

bool RecordingIntentRecorder::isRecording() const { return recording_.recorder().isRecording(); }

bool RecordingIntentRecorder::isCountingDown() const { return recording_.stage().countdown() != nullptr; }

void RecordingIntentRecorder::toggle(std::function<void()> done) {
  // During another capture's pick the record command does nothing, and is
  // done at once.
  const bool refused = state_.isPicking() && !isRecording() && !isCountingDown();
  recording_.toggleRecording();
  if (refused) return done();
  IntentRunner::whenFlowEnds(state_, capture_, this, std::move(done));
}

void RecordingIntentRecorder::stop() { recording_.recorder().stop(); }

void RecordingIntentRecorder::cancelCountdown() {
  if (CountdownWindow* countdown = recording_.stage().countdown()) countdown->cancel();
}

}  // namespace pictrove
