#pragma once
// A screenshot whose file is being made off the GUI thread: what its answer
// needs there, and the file once made. The quit takes the file itself when
// the answer can no longer come.
#include <condition_variable>
#include <mutex>
#include <optional>

#include "App/Capture/NewScreenshot.h"
#include "App/Capture/ScreenshotFile.h"
#include "Core/Base/Geometry.h"
#include "Core/SendToAgent/CaptureContext.h"
#include "Core/Settings/AfterCaptureRouting.h"

namespace pictrove {

struct ScreenshotUnderWay {
  NewScreenshot shot;  // without its image, which went to the write
  Size pixelSize;
  AfterCapturePlan plan;
  bool handOn = true;
  std::optional<CaptureContext> context;

  // On the writing thread, once.
  void made(ScreenshotFile file) {
    std::lock_guard lock(mutex_);
    file_ = std::move(file);
    ready_.notify_all();
  }
  // The file, waiting for the write to end.
  ScreenshotFile take() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return file_.has_value(); });
    return std::move(*file_);
  }
  // Whether the write ended with a file; false while it is still going.
  bool madeFile() {
    std::lock_guard lock(mutex_);
    return file_.has_value() && file_->url.has_value();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::optional<ScreenshotFile> file_;
};

}  // namespace pictrove
