#pragma once
#include <functional>

namespace pictrove {

// The screen recorder as the notch sees it. The recorder calls `changed`
// whenever it starts, stops, pauses or resumes.
class NotchRecorder {
 public:
  virtual ~NotchRecorder() = default;
  virtual bool isRecording() const = 0;
  virtual bool isPaused() const = 0;
  // Seconds recorded so far, pauses left out.
  virtual double elapsed() const = 0;
  virtual void stop() = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;

  std::function<void()> changed;
};

}  // namespace pictrove
