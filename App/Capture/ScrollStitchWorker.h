#pragma once
// The stitcher of one scrolling capture on a thread of its own, so the pixel
// work never holds up the windows. Frames are stitched one at a time, in the
// order they were given; each answer comes back on the main thread, and never
// once the worker is gone.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <QImage>

#include "Core/Capture/ScrollStep.h"
#include "Imaging/ScrollStitcher.h"

namespace pictrove {

class ScrollStitchWorker {
 public:
  explicit ScrollStitchWorker(ScrollStitcher stitcher);
  ~ScrollStitchWorker();
  ScrollStitchWorker(const ScrollStitchWorker&) = delete;
  ScrollStitchWorker& operator=(const ScrollStitchWorker&) = delete;

  // `done` gets the step and the stitched height.
  void add(QImage frame, std::function<void(ScrollStep, int height)> done);
  // The image stitched so far; none when it can't be made.
  void image(std::function<void(std::optional<QImage>)> done);

 private:
  void post(std::function<void(ScrollStitcher&)> job);
  void loop();

  ScrollStitcher stitcher_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void(ScrollStitcher&)>> jobs_;
  bool stopping_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::thread thread_;
};

}  // namespace pictrove
