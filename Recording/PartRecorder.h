#pragma once
// Records the screen and its sound into part files: one part from each start
// or resume to the next pause or stop. Between parts nothing is kept, so a
// pause leaves no gap in the joined recording. Each part begins with its
// first picture; the first waits for the sound, which a sound server may
// hand out only a while after the stream opened (PulseAudio, when a player
// had it render far ahead), so that the recording doesn't begin silent.
#include <filesystem>
#include <functional>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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
    // Whether the first picture waits for the sound to come; a stream opened
    // well before flows already, and the recording starts with its picture.
    bool waitsForSound = true;
    // Told once, on the frames' thread, with the recording's first picture's
    // time: a source that asks the desktop first may hand it over late.
    std::function<void(double time)> firstPicture;
    // How the parts' bytes are written; a test's may stall as a disk does.
    PartWriter::Write write;
  };

  // The sources must outlive the recorder.
  PartRecorder(FrameSource& frames, AudioSource& sound) : frames_(frames), sound_(sound) {}
  ~PartRecorder();
  PartRecorder(const PartRecorder&) = delete;
  PartRecorder& operator=(const PartRecorder&) = delete;

  // Starts the sources and the first part; the sentence why when something
  // won't start, with nothing left running. `stopped` is called once, on a
  // source's thread, when the screen source stops by itself or a part can't
  // be written (a full disk, a file-size limit): nothing more would be kept.
  std::optional<std::string> start(const Setup& setup, const std::filesystem::path& firstPart,
                                   std::function<void(const std::string&)> stopped);
  // Ends the current part in the background; nothing is recorded until resume.
  void pause();
  // Starts the next part; the reason when it can't be made.
  std::optional<std::string> resume(const std::filesystem::path& nextPart);
  // Ends the recording at `time`, on the frames' clock: pictures taken after
  // it are left out, those taken before and still on their way are kept.
  // The sound ends with the pictures. `stop` finishes the parts.
  void endAt(double time);
  // Stops the sources and waits until every part is written out; the first
  // failure of any part, if there was one. A disk that doesn't answer isn't
  // waited for: the parts keep what was written, and the failure is
  // `PartWriter::diskNotAnswering`.
  std::optional<std::string> stop();

  // When the first picture of the recording was taken, on the frames' clock.
  std::optional<double> firstPicture();

  // The codec the parts are really written with (H.264 where HEVC is missing).
  PartWriter::Codec codec() const { return setup_.writer.codec; }

 private:
  std::optional<std::string> openPart(const std::filesystem::path& file);
  void endPart();
  void frameArrived(const FrameSource::Frame& frame);
  void soundArrived(const float* samples, std::size_t count, double time);
  // Tells `stopped_` the first time only.
  void stopWith(const std::string& reason);

  FrameSource& frames_;
  AudioSource& sound_;
  Setup setup_;
  std::mutex mutex_;
  std::shared_ptr<PartWriter> part_;  // the part being written, none while paused
  // A part begins with its first picture; before that, none.
  std::optional<double> partStart_;
  std::optional<double> firstPicture_;
  std::optional<double> endsAt_;
  // Sound waited for before the first part's first picture is let in.
  bool soundFlowing_ = false;
  double startedAt_ = 0;
  // Sound that came before the part's first picture, in pieces as it came.
  struct Held {
    std::vector<float> samples;
    double time = 0;
  };
  std::deque<Held> held_;
  std::size_t heldFrames_ = 0;
  // A part ended at a pause, on a thread of its own joined at stop.
  struct Ending {
    std::thread thread;
    std::optional<std::string> failure;  // written by the thread, read once joined
  };
  std::vector<std::unique_ptr<Ending>> endings_;
  bool running_ = false;
  std::function<void(const std::string&)> stopped_;
  std::atomic<bool> toldStopped_ = false;
};

}  // namespace pictrove
