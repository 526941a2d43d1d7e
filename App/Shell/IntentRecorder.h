#pragma once
// The recorder as the intents see it: enough to start, stop or cancel
// without ever turning a start into a stop.
#include <functional>

namespace pictrove {

class IntentRecorder {
 public:
  virtual ~IntentRecorder() = default;
  virtual bool isRecording() const = 0;
  // The recording stage is counting down to a start.
  virtual bool isCountingDown() const = 0;
  // The record command: stops, cancels the countdown or picks and starts.
  // `done` runs once that flow has begun: a start doesn't wait for the pick.
  virtual void toggle(std::function<void()> done) = 0;
  // Ends the running recording as an explicit stop.
  virtual void stop() = 0;
  // Closes the countdown so the pending recording never starts.
  virtual void cancelCountdown() = 0;

  // Runs whenever `isRecording` may have changed.
  std::function<void()> changed;
};

}  // namespace pictrove
