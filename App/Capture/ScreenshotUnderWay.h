#pragma once
// A screenshot whose file is being made off the GUI thread: what its answer
// needs there, and the file once made. The quit takes the file itself when
// the answer can no longer come, and leaves one that still waits for its
// save folder where the next start finds it.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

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
  // GUI thread: its move into the save folder is under way; the answers
  // of the write and of that move came. It is handed on after both.
  bool placing = false;
  bool written = false, placed = false;

  // On the writing thread: the file is whole in the saving folder while the
  // write still goes on (the thumbnail, the clipboard's bytes), so that its
  // move need not wait.
  void spooled(const ScreenshotFile::Placing& placing) {
    std::lock_guard lock(mutex_);
    spooled_ = placing;
  }
  // On the writing thread, once; the file may have been moved already.
  void made(ScreenshotFile file) {
    std::lock_guard lock(mutex_);
    if (placedEarly_) file.placed(std::move(*std::exchange(placedEarly_, std::nullopt)));
    file_ = std::move(file);
    ready_.notify_all();
  }
  // Whoever starts its move claims it first, so that it starts once: the
  // writing thread as soon as the file is whole, or the GUI thread after.
  bool claimMove() {
    std::lock_guard lock(mutex_);
    return !std::exchange(moveClaimed_, true);
  }
  // Whether the file is made and waits for a move nobody started.
  bool waitsForPlace() {
    std::lock_guard lock(mutex_);
    return file_ && file_->toPlace && !taken_ && !moveClaimed_;
  }
  // On the moving thread: the file goes into its save folder, unless the quit
  // gave up on it first.
  void place(const AppPaths& paths) {
    std::optional<ScreenshotFile::Placing> placing;
    {
      std::lock_guard lock(mutex_);
      if (taken_) return;
      placing = file_ ? file_->toPlace : spooled_;
      if (!placing) return;
    }
    ScreenshotFile where = ScreenshotFile::place(*placing, paths);
    std::lock_guard lock(mutex_);
    if (taken_) return;
    if (file_) file_->placed(std::move(where));
    else placedEarly_ = std::move(where);
    ready_.notify_all();
  }
  // Waits for the write, not for the move after it.
  void waitForWrite() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return file_.has_value(); });
  }
  // At quit: the file once written and, by `deadline`, moved; none when its
  // move still waits then, which leaves it in the saving folder.
  std::optional<ScreenshotFile> takeBy(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return file_.has_value(); });
    ready_.wait_until(lock, deadline, [this] { return !file_->toPlace; });
    taken_ = true;
    if (file_->toPlace) return std::nullopt;
    return std::move(*file_);
  }
  // The file, waiting for the write to end.
  ScreenshotFile take() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return file_.has_value(); });
    return std::move(*file_);
  }
  // Whether the write ended with a file, in its place or on its way there;
  // false while it is still going.
  bool madeFile() {
    std::lock_guard lock(mutex_);
    return file_.has_value() && (file_->url.has_value() || file_->toPlace.has_value());
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::optional<ScreenshotFile> file_;
  std::optional<ScreenshotFile::Placing> spooled_;
  std::optional<ScreenshotFile> placedEarly_;  // moved before `made`
  bool taken_ = false;
  bool moveClaimed_ = false;
};

}  // namespace pictrove
