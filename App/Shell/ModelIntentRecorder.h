#pragma once
#include <QObject>

#include "App/Shell/IntentRecorder.h"

namespace pictrove {

class AppModel;

// The application's recorder and recording stage behind the intents' seam.
class ModelIntentRecorder final : public QObject, public IntentRecorder {
 public:
  explicit ModelIntentRecorder(AppModel& model);

  bool isRecording() const override;
  bool isCountingDown() const override;
  void toggle(std::function<void()> done) override;
  void stop() override;
  void cancelCountdown() override;

 private:
  AppModel& model_;
};

}  // namespace pictrove
