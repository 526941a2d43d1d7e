#pragma once
// Records the screen and its sound into part files: one part from each start
// or resume to the next pause or stop. Between parts nothing is kept, so a
// pause leaves no gap in the joined recording.
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AudioSource.h"
#include "Platform/FrameSource.h"
#include "Recording/PartWriter.h"

namespace pictrove {

class PartRecorder {
 public:
  struct Setup {
    FrameSource::Request frames;
    PartWriter::Settings writer;
    AudioSource::Request sound;  // nothing asked: no sound track
  };

  // The sources must outlive the recorder.
  PartRecorder(FrameSource& frames, AudioSource& sound) : frames_(frames), sound_(sound) {}
  ~PartRecorder();
  PartRecorder(const PartRecorder&) = delete;
  PartRecorder& operator=(const PartRecorder&) = delete;

  // Starts the sources and the first part; the sentence why when something
  // won't start, with nothing left running. `stopped` is called once, on a
  // source's thread, when the screen source stops by itself.
  std::optional<std::string> start(const Setup& setup, const std::filesystem::path& firstPart,
                                   std::function<void(const std::string&)> stopped);
  // Ends the current part in the background; nothing is recorded until resume.
  void pause();
  // Starts the next part; the reason when it can't be made.
  std::optional<std::string> resume(const std::filesystem::path& nextPart);
  // Stops the sources and waits until every part is written out; the first
  // failure of any part, if there was one.
  std::optional<std::string> stop();

  // The codec the parts are really written with (H.264 where HEVC is missing).
  PartWriter::Codec codec() const { return setup_.writer.codec; }

 private:
  std::optional<std::string> openPart(const std::filesystem::path& file);
  void endPart();

  FrameSource& frames_;
  AudioSource& sound_;
  Setup setup_;
  std::mutex mutex_;
  std::shared_ptr<PartWriter> part_;  // the part being written, none while paused
  double partStart_ = 0;
  std::vector<std::future<std::optional<std::string>>> endings_;
  bool running_ = false;
};

}  // namespace pictrove
