/*
 * Runs accessibility queries one at a time on a worker thread and returns the answers through the
 * Qt event loop. lookUp() queues a request under mutex_, and loop() takes the oldest, asks with
 * the lock released and posts the result to postbox_.
 */
#include "App/Repro/ReproElementLookup.h"

#include <QPointer>

#include "Platform/AccessibilityElements.h"

namespace pictrove {

ReproElementLookup::ReproElementLookup(Make make) : make_(std::move(make)) {}

ReproElementLookup::~ReproElementLookup() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ReproElementLookup::lookUp(Point point, std::int32_t pid, QObject* context, Done done) {
  {
    std::lock_guard lock(mutex_);
    QPointer<QObject> guard(context);
    waiting_.push_back({point, pid, [guard, done = std::move(done)](ReproElement element) {
                          // Tested when the answer is delivered, not when it is queued.
                          if (guard) done(std::move(element));
                        }});
    if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
  }
  wake_.notify_all();
}

void ReproElementLookup::loop() {
  std::unique_ptr<AccessibilityElements> elements = make_ ? make_() : nullptr;
  while (true) {
    Request request;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
      // Tested before the queue, so requests still waiting at shutdown are dropped and the
      // destructor waits for one query at most.
      if (stop_) return;
      request = std::move(waiting_.front());
      waiting_.pop_front();
    }
    ReproElement element;
    if (elements != nullptr) element = ReproElement::labelled(elements->chain(request.point, request.pid));
    QMetaObject::invokeMethod(
        &postbox_, [done = std::move(request.done), element = std::move(element)]() mutable { done(std::move(element)); },
        Qt::QueuedConnection);
  }
}

}  // namespace pictrove
