#include "App/Compression/BackgroundCompressor.h"

#include <QMetaObject>
#include <QPointer>

#include "Recording/RecordingCompressor.h"

namespace pictrove {

BackgroundCompressor::BackgroundCompressor(QObject* parent) : QObject(parent) {}

BackgroundCompressor::~BackgroundCompressor() {
  cancelAll();
  // Each thread sees its stop token and ends; the jthreads join here.
  jobs_.clear();
}

void BackgroundCompressor::cancelAll() {
  for (auto& job : jobs_) job.thread.request_stop();
}

void BackgroundCompressor::compress(const std::filesystem::path& source, const RecordingPlan::PostProcessing& settings,
                                    const std::filesystem::path& folder, const std::string& fileName,
                                    std::function<void(double)> progress, std::function<void(Outcome)> done) {
  std::uint64_t id = ++nextId_;
  QPointer<BackgroundCompressor> self(this);
  engine::CompressionSettings engineSettings = RecordingCompressor::settings(settings);
  auto work = [self, id, source, engineSettings, folder, fileName, progress = std::move(progress),
               done = std::move(done)](std::stop_token stop) mutable {
    // Nothing relayed yet: subtracting the clock's minimum from now overflows.
    std::optional<std::chrono::steady_clock::time_point> last;
    auto relay = [&](double fraction) {
      auto now = std::chrono::steady_clock::now();
      if (fraction < 1 && last && now - *last < progressInterval) return;
      last = now;
      // Queued to the main thread; dropped once the compressor is gone.
      QMetaObject::invokeMethod(self, [progress, fraction] { if (progress) progress(fraction); }, Qt::QueuedConnection);
    };
    auto outcome = RecordingCompressor::compress(source, engineSettings, folder, fileName, relay, stop);
    Outcome result;
    if (auto* failure = std::get_if<engine::EngineFailure>(&outcome)) {
      result = failure->message();
    } else {
      const auto& r = std::get<RecordingCompressor::Result>(outcome);
      result = Result{r.url, r.bytes, r.metLimit, r.width, r.height};
    }
    QMetaObject::invokeMethod(
        self,
        [self, id, done = std::move(done), result = std::move(result)] {
          if (done) done(result);
          if (self) self->finished(id);
        },
        Qt::QueuedConnection);
  };
  jobs_.push_back(Job{id, std::jthread(std::move(work))});
}

void BackgroundCompressor::finished(std::uint64_t id) {
  for (auto it = jobs_.begin(); it != jobs_.end(); ++it)
    if (it->id == id) {
      jobs_.erase(it);  // the thread has returned; joining is immediate
      return;
    }
}

}  // namespace pictrove
