/*
 * Turns each request into a numbered job on the background pool. The work lambda runs the
 * compressor and posts thinned progress back through its token; the finished lambda hands over the
 * outcome, then removes the job from jobs_. Both own copies of what they need, so the caller's
 * arguments may go once compress returns.
 */
#include "App/Compression/BackgroundCompressor.h"

#include <optional>

#include <QPointer>

#include "Recording/RecordingCompressor.h"

namespace pictrove {

BackgroundCompressor::BackgroundCompressor(QObject* parent) : QObject(parent) {}

// Erases nothing itself: a job leaves jobs_ when its finished lambda runs.
void BackgroundCompressor::cancelAll() {
  for (auto& [id, job] : jobs_) job.stop();
}

void BackgroundCompressor::compress(const std::filesystem::path& source, const RecordingPlan::PostProcessing& settings,
                                    const std::filesystem::path& folder, const std::string& fileName,
                                    std::function<void(double)> progress, std::function<void(Outcome)> done) {
  std::uint64_t id = ++nextId_;
  engine::CompressionSettings engineSettings = RecordingCompressor::settings(settings);
  auto work = [source, engineSettings, folder, fileName, progress = std::move(progress)](const Background::Token& token) {
    // Nothing relayed yet: subtracting the clock's minimum from now overflows.
    std::optional<std::chrono::steady_clock::time_point> last;
    auto relay = [&](double fraction) {
      auto now = std::chrono::steady_clock::now();
      // The first update and a fraction of 1 pass regardless. Others need 50 ms since the last one
      // sent: of calls at 0, 30 and 60 ms, the second is dropped.
      if (fraction < 1 && last && now - *last < progressInterval) return;
      last = now;
      if (progress) token.post([progress, fraction] { progress(fraction); });
    };
    auto outcome = RecordingCompressor::compress(source, engineSettings, folder, fileName, relay, token.stopToken());
    if (auto* failure = std::get_if<engine::EngineFailure>(&outcome)) return Outcome(failure->message());
    const auto& r = std::get<RecordingCompressor::Result>(outcome);
    return Outcome(Result{r.url, r.bytes, r.metLimit, r.width, r.height});
  };
  QPointer<BackgroundCompressor> self(this);
  auto finished = [self, id, done = std::move(done)](Outcome outcome) {
    if (done) done(outcome);
    // `done` may have ended the compressor.
    if (self) self->jobs_.erase(id);
  };
  jobs_.emplace(id, Background::run(Background::pool(), this, std::move(work), std::move(finished)));
}

}  // namespace pictrove
