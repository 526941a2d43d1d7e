#pragma once
#include <QObject>

#include "App/Shell/IntentRecorder.h"

namespace pictrove {

class AppState;
class CaptureService;
class RecordingService;

// The application's recorder and recording stage behind the intents' seam.
class RecordingIntentRecorder final : public QObject, public IntentRecorder {
 public:
  // `state` and `capture` tell when the flow a toggle started has ended.
  RecordingIntentRecorder(RecordingService& recording, AppState& state, CaptureService& capture);

  bool isRecording() const override;
  bool isCountingDown() const override;
  void toggle(std::function<void()> done) override;
  void stop() override;
  void cancelCountdown() override;

 private:
  RecordingService& recording_;
  AppState& state_;
  CaptureService& capture_;
};

}  // namespace pictrove
