#pragma once
#include <QObject>

#include "App/Shell/IntentRecorder.h"

namespace pictrove {

class RecordingService;

// The application's recorder and recording stage behind the intents' seam.
class RecordingIntentRecorder final : public QObject, public IntentRecorder {
 public:
  explicit RecordingIntentRecorder(RecordingService& recording);

  bool isRecording() const override;
  bool isCountingDown() const override;
  void toggle(std::function<void()> done) override;
  void stop() override;
  void cancelCountdown() override;

 private:
  RecordingService& recording_;
};

}  // namespace pictrove
