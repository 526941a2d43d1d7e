#pragma once
// Writes one part of a recording: screen frames and sound, encoded as they
// come, into a fragmented MP4 that stays playable up to its last fragment
// when the process dies. Every part of a recording is made with the same
// settings and starts on a key frame, so parts join by copying.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Core/Recording/RecordingPreferences.h"

struct AVFrame;
struct SwsContext;

namespace pictrove {

class PartWriter {
 public:
  using Codec = RecordingPreferences::Codec;

  struct Settings {
    int width = 2;   // even
    int height = 2;  // even
    int frameRate = 30;
    Codec codec = Codec::h264;
    bool sound = false;

    friend bool operator==(const Settings&, const Settings&) = default;
  };

  static constexpr int sampleRate = 48000;
  static constexpr int channels = 2;

  // How the part's bytes go to its file's descriptor: `::write` unless a
  // test stands in for a disk that stalls. Answers what ::write does.
  using Write = std::function<long(int fd, const std::uint8_t* bytes, std::size_t size)>;

  // The failure of a part whose disk took longer than `stallBound` for one
  // write while it was being finished.
  static constexpr const char* diskNotAnswering = "the disk isn't answering";
  static constexpr double stallBound = 0.75;  // seconds

  // Whether this build's libavcodec has the encoder of `codec`.
  static bool hasEncoder(Codec codec);

  // Creates `file` (which must not exist) and sets up the encoders; the
  // reason when that fails. HEVC without libx265 becomes H.264.
  static std::variant<std::unique_ptr<PartWriter>, std::string> open(const std::filesystem::path& file,
                                                                     const Settings& settings, Write write = {});
  ~PartWriter();
  PartWriter(const PartWriter&) = delete;
  PartWriter& operator=(const PartWriter&) = delete;

  const Settings& settings() const { return settings_; }

  // A frame of 32-bit pixels in the X server's byte order (B, G, R, x),
  // scaled to the part's size when it differs, taken `seconds` after the
  // part began, on the frame rate's ticks. A frame whose time rounds to an
  // earlier one's is left out. Called from one thread; the conversion runs
  // there, the encoding on the writer's own thread. While the encoder is a
  // second behind, the call waits for it: every frame handed in is kept.
  void addFrame(const std::uint8_t* pixels, int stride, int width, int height, double seconds);

  // Interleaved stereo samples at `sampleRate`, the first taken `seconds`
  // after the part began; a gap before them is filled with silence, and
  // samples from before the part or for a time already filled are left out.
  // Any thread.
  void addSamples(const float* samples, std::size_t frames, double seconds);

  // From now on addFrame doesn't wait for the encoder: the source is being
  // stopped and hands in only the pictures already on their way, and a
  // disk that stalls must not hold it.
  void stopWaiting();

  // Encodes what is queued, ends the file and answers the first failure, if
  // any. Sound is cut or filled to the length of the pictures. A write that
  // waits for the disk longer than `stallBound` isn't waited for: the part
  // keeps what was written, the answer is `diskNotAnswering`, and the
  // encoder's thread ends by itself once the disk answers, writing nothing
  // more.
  std::optional<std::string> finish();

  // The first failure so far, if any; once there is one, nothing more is written.
  std::optional<std::string> failure() const;

  struct State;

 private:
  explicit PartWriter(Settings settings);

  Settings settings_;
  std::filesystem::path file_;
  // Shared with the encoder, which runs on a thread of its own and may
  // outlive the writer when the disk stalls.
  std::shared_ptr<State> state_;
  bool encoding_ = false;
};

}  // namespace pictrove
