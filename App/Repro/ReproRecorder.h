#pragma once
// Logs the clicks and shortcuts of one recording with the program, window
// and element under each, at the second of video it happened.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QObject>

#include "App/Recording/RecordingTarget.h"
#include "App/Repro/ReproInput.h"
#include "Core/Base/Date.h"
#include "Core/Capture/WindowCandidate.h"
#include "Core/Repro/ReproLog.h"

namespace pictrove {

class ElementReader;
class ScreenBackend;

class ReproRecorder final : public QObject {
 public:
  struct Services {
    ScreenBackend& screen;
    // Seconds of video so far, pauses left out; none while nothing is being
    // recorded (the countdown, a pause, after the end).
    std::function<std::optional<double>()> videoTime;
    // Reads the elements under clicks; none leaves clicks unnamed.
    ElementReader* elements = nullptr;
  };

  // The log's header: `system` is the system's name and version, `recorder`
  // the program and its version.
  static ReproLog header(const RecordingTarget& target, Date now, std::string system, std::string recorder,
                         bool accessibility);

  ReproRecorder(const RecordingTarget& target, ReproLog header, Services services);
  ~ReproRecorder() override;

  // Listens to `input` (none logs nothing): keys only while the log says
  // the accessibility bus answered.
  void start(ReproInput* input);
  // Stops listening; the log so far. Lookups still under way are lost.
  ReproLog stop();
  const ReproLog& log() const { return log_; }

  void click(const ReproPointerPress& press);
  void key(const ReproKeyPress& press);

 private:
  // Whether the topmost window at `at` (screen points) is one of ours.
  bool onOwnWindow(Point quartz, const std::vector<WindowCandidate>& windows) const;
  ReproApp describe(const WindowCandidate& window);

  RecordingTarget target_;
  ReproLog log_;
  Services services_;
  ReproInput* input_ = nullptr;
  bool stopped_ = false;
  std::map<std::int32_t, ReproApp> apps_;
};

}  // namespace pictrove
