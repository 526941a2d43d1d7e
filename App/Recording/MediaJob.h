#pragma once
// Movie work (a trim, a GIF, an export, the filmstrip) on a thread of its
// own that can be asked to stop. Its result comes back on the main thread to
// `done`, unless `context` is gone by then. Destroying the job asks it to
// stop and waits for the thread.
#include <functional>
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
