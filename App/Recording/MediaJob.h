#pragma once
// Movie work (a trim, a GIF, an export, the filmstrip) on a thread of its
// own that can be asked to stop. Its result comes back on the main thread to
// `done`, unless `context` is gone by then. Destroying the job asks it to
// stop and waits for the thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <thread>
#include <utility>

#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace pictrove {

class MediaJob {
 public:
  template <class Work, class Done>
  MediaJob(QObject* context, Work work, Done done) {
    QPointer<QObject> target(context);
    thread_ = std::jthread([target, work = std::move(work), done = std::move(done)](std::stop_token stop) mutable {
      auto result = work(stop);
      QMetaObject::invokeMethod(
          target, [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); },
          Qt::QueuedConnection);
    });
  }
  MediaJob(const MediaJob&) = delete;
  MediaJob& operator=(const MediaJob&) = delete;

  void stop() { thread_.request_stop(); }
  bool isStopping() const { return thread_.get_stop_token().stop_requested(); }

 private:
  std::jthread thread_;
};

// Hands a worker's progress to `report` on the main thread while `context` lives.
inline std::function<void(double)> relayProgress(QObject* context, std::function<void(double)> report) {
  QPointer<QObject> target(context);
  return [target, report = std::move(report)](double fraction) {
    QMetaObject::invokeMethod(target, [report, fraction] { report(fraction); }, Qt::QueuedConnection);
  };
}

}  // namespace pictrove

namespace pictrove {

// The jobs an owner starts and forgets: each leaves the list when its result
// is in; the ones still running when the owner goes are stopped and waited for.
class MediaJobs {
 public:
  MediaJobs() = default;
  MediaJobs(const MediaJobs&) = delete;
  MediaJobs& operator=(const MediaJobs&) = delete;
  ~MediaJobs() {
    for (auto& [id, job] : jobs_) job->stop();
  }

  template <class Work, class Done>
  void start(QObject* context, Work work, Done done) {
    std::uint64_t id = ++next_;
    auto finished = [this, id, done = std::move(done)](auto result) mutable {
      // The job's thread has handed over its result and is ending.
      auto it = jobs_.find(id);
      std::unique_ptr<MediaJob> job = it == jobs_.end() ? nullptr : std::move(it->second);
      if (it != jobs_.end()) jobs_.erase(it);
      done(std::move(result));
    };
    jobs_.emplace(id, std::make_unique<MediaJob>(context, std::move(work), std::move(finished)));
  }
  std::size_t running() const { return jobs_.size(); }

 private:
  std::map<std::uint64_t, std::unique_ptr<MediaJob>> jobs_;
  std::uint64_t next_ = 0;
};

}  // namespace pictrove
