#include "App/Recording/RecordingNotice.h"

#include <utility>

#include "App/Recording/RecordingController.h"
#include "Core/Recording/ElapsedTime.h"
#include "Platform/DesktopNotifications.h"

namespace pictrove {

RecordingNotice::RecordingNotice(RecordingController& recorder, DesktopNotifications& notifications,
                                 std::function<Date()> now)
    : recorder_(recorder), notifications_(notifications), now_(std::move(now)) {
  clock_.setInterval(1000);
  connect(&clock_, &QTimer::timeout, this, [this] { update(); });
  connect(&recorder_, &RecordingController::changed, this, [this] { update(); });
  update();
}

RecordingNotice::~RecordingNotice() {
  if (shown_ != 0) notifications_.close(shown_);
}

void RecordingNotice::update() {
  if (!recorder_.isRecording()) {
    clock_.stop();
    said_.clear();
    if (shown_ != 0) notifications_.close(std::exchange(shown_, 0));
    return;
  }
  if (!clock_.isActive()) clock_.start();
  const bool paused = recorder_.isPaused();
  const std::string time = ElapsedTime::format(recorder_.elapsed(now_()));
  DesktopNotice notice;
  notice.title = paused ? "Recording paused" : "Recording";
  notice.body = (paused ? "Paused at " : "") + time;
  if (notice.title + notice.body == said_) return;
  said_ = notice.title + notice.body;
  notice.quiet = true;
  notice.actions = {{paused ? "resume" : "pause", paused ? "Resume" : "Pause"}, {"stop", "Stop"}};
  QPointer<RecordingNotice> self(this);
  notice.chosen = [self](const std::string& key, const std::string&) {
    if (!self) return;
    // Said anew: a desktop that took the notice away with the click gets a
    // new one, the others the same one changed.
    self->said_.clear();
    RecordingController& recorder = self->recorder_;
    if (!recorder.isRecording()) return;
    if (key == "pause" && !recorder.isPaused()) recorder.pause();
    else if (key == "resume" && recorder.isPaused()) recorder.resume();
    else if (key == "stop") recorder.stop();
    self->update();
  };
  notice.dismissed = [self] {
    if (!self) return;
    // Put away while the recording runs: it comes back with the next second,
    // as the one control there is.
    self->said_.clear();
  };
  shown_ = notifications_.show(std::move(notice), shown_);
}

}  // namespace pictrove
