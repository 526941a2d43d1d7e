#pragma once
// Sound for recording: the microphone, what the computer plays, or both
// mixed into one stereo track at 48 kHz.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace pictrove {

class AudioSource {
 public:
  static constexpr int sampleRate = 48000;
  static constexpr int channels = 2;

  struct Request {
    bool microphone = false;
    bool systemAudio = false;
  };

  // Interleaved stereo samples; `time` is when the first was taken, on the
  // steady clock of `FrameSource::now()`. Called on the source's threads,
  // one call at a time.
  using Sink = std::function<void(const float* samples, std::size_t frames, double time)>;

  virtual ~AudioSource() = default;

  // Opens what `request` asks for; the sentence why when a source won't open.
  virtual std::optional<std::string> start(const Request& request, Sink sink) = 0;
  // Stops and waits until no call is under way; safe to call twice.
  virtual void stop() = 0;
};

}  // namespace pictrove
