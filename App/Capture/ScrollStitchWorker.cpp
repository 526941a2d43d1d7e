/*
 * Runs jobs on one thread, which alone touches the stitcher once it has started, and carries the
 * results to the main thread. add() and image() wrap their work in a job, post() queues it, loop()
 * takes jobs from the front, and answer() hands the result to the application's event loop. The
 * mutex guards only the queue and the stopping flag.
 */
#include "App/Capture/ScrollStitchWorker.h"

#include <QCoreApplication>

namespace pictrove {

namespace {

// Runs `answer` on the main thread unless the worker is gone by then.
void answer(std::weak_ptr<int> alive, std::function<void()> answer) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [alive = std::move(alive), answer = std::move(answer)] {
        // Checked on delivery, not on posting, so an answer already queued when the worker is
        // destroyed is dropped too.
        if (alive.lock()) answer();
      },
      Qt::QueuedConnection);
}

}  // namespace

// thread_ is declared last, so loop() starts with the other members built.
ScrollStitchWorker::ScrollStitchWorker(ScrollStitcher stitcher)
    : stitcher_(std::move(stitcher)), thread_([this] { loop(); }) {}

// Queued jobs are dropped; join() waits for the one that is running.
ScrollStitchWorker::~ScrollStitchWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_one();
  thread_.join();
}

void ScrollStitchWorker::add(QImage frame, std::function<void(ScrollStep, int)> done) {
  std::weak_ptr<int> alive = alive_;
  post([frame = std::move(frame), done = std::move(done), alive](ScrollStitcher& stitcher) mutable {
    ScrollStep step = stitcher.add(frame);
    int height = stitcher.height();
    // The frame may live in a shared segment the next grab wants back.
    frame = QImage();
    answer(alive, [done = std::move(done), step, height] { done(step, height); });
  });
}

// Queued behind the frames already added, so those are stitched first.
void ScrollStitchWorker::image(std::function<void(std::optional<QImage>)> done) {
  std::weak_ptr<int> alive = alive_;
  post([done = std::move(done), alive](ScrollStitcher& stitcher) mutable {
    std::optional<QImage> image = stitcher.image();
    answer(alive, [done = std::move(done), image = std::move(image)] { done(image); });
  });
}

void ScrollStitchWorker::post(std::function<void(ScrollStitcher&)> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void ScrollStitchWorker::loop() {
  while (true) {
    std::function<void(ScrollStitcher&)> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Outside the lock, so post() need not wait for a stitch.
    job(stitcher_);
  }
}

}  // namespace pictrove
