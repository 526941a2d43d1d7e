#pragma once
// Files dropped on the notch: an image opens in the editor as a new document,
// a video is shrunk to the recording size limit and the copy saved as a new
// recording, anything else is refused. Videos wait in a queue and go one at
// a time.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>

#include <QObject>

#include "App/Shell/AppPaths.h"
#include "App/Shell/ShellWindows.h"

namespace pictrove {

class AgentToast;
class Alerts;
class AppState;
class CaptureService;
class FinishedRecordings;
class VideoCompressor;

class NotchDropHandler final : public QObject {
  Q_OBJECT

 public:
  // What drops work with; each must outlive the handler.
  struct Uses {
    // The recording size limit and the save folder.
    AppState& state;
    AppPaths paths;
    Alerts& alerts;
    // Says where a compressed copy went.
    AgentToast& toast;
    // Tells what a compression couldn't finish.
    CaptureService& capture;
    // Takes each compressed copy as a recording that has just ended.
    FinishedRecordings& recordings;
    // The editor once it is up; until then a dropped image opens nothing.
    const ShellWindows& windows;
  };

  // `onProgress` gets 0 when a video starts, fractions while it shrinks, and
  // none once the queue is empty.
  NotchDropHandler(Uses uses, std::function<void(std::optional<double>)> onProgress);

  // Until the compressor is set, videos are refused like any other file.
  VideoCompressor* compressor = nullptr;
  // Shows a file in its folder, for the notice that says where a copy went.
  std::function<void(const std::filesystem::path& file)> reveal;

  // A video is made to fit `targetBytes` when given, else the recording
  // size limit of the settings.
  void handle(const std::filesystem::path& file, std::optional<std::int64_t> targetBytes = std::nullopt);

  bool running() const { return running_; }
  std::size_t queued() const { return queue_.size(); }

 private:
  void refuse(const std::filesystem::path& file);
  void drain();
  struct Queued {
    std::filesystem::path file;
    std::optional<std::int64_t> targetBytes;
  };
  void compress(const Queued& video);
  void finish(const std::filesystem::path& workFolder);

  Uses uses_;
  std::function<void(std::optional<double>)> onProgress_;
  std::deque<Queued> queue_;
  bool running_ = false;
  // Counts the videos started; progress of an earlier one is dropped.
  std::uint64_t current_ = 0;
};

}  // namespace pictrove
