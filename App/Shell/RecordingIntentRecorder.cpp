#include "App/Shell/RecordingIntentRecorder.h"

#include "App/Recording/CountdownWindow.h"
#include "App/Recording/RecordingController.h"
#include "App/Recording/RecordingService.h"
#include "App/Recording/RecordingStage.h"

namespace pictrove {

RecordingIntentRecorder::RecordingIntentRecorder(RecordingService& recording) : recording_(recording) {
  connect(&recording.recorder(), &RecordingController::changed, this, [this] {
    if (changed) changed();
  });
}

bool RecordingIntentRecorder::isRecording() const { return recording_.recorder().isRecording(); }

bool RecordingIntentRecorder::isCountingDown() const { return recording_.stage().countdown() != nullptr; }

void RecordingIntentRecorder::toggle(std::function<void()> done) {
  // A start only begins a flow (the picker, the desktop's question, the
  // countdown) that may wait for the person far longer than a caller waits:
  // the caller is answered once it has begun, as after a stop.
  recording_.toggleRecording();
  done();
}

void RecordingIntentRecorder::stop() { recording_.recorder().stop(); }

void RecordingIntentRecorder::cancelCountdown() {
  if (CountdownWindow* countdown = recording_.stage().countdown()) countdown->cancel();
}

}  // namespace pictrove
