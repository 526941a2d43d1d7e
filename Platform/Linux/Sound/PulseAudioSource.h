#pragma once
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/AudioSource.h"

namespace pictrove {

// Records through libpulse (PulseAudio, or PipeWire through pipewire-pulse):
// the microphone is the default source, the computer's sound the default
// sink's monitor. With both, each is read on a thread of its own and the two
// are added together; one that falls silent (stalls) doesn't hold the other
// back for more than 200 ms.
class PulseAudioSource final : public AudioSource {
 public:
  ~PulseAudioSource() override { stop(); }
  std::optional<std::string> start(const Request& request, Sink sink) override;
  void stop() override;

 private:
  void received(int input, const float* samples, std::size_t frames, double time);

  std::atomic<bool> running_{false};
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  Sink sink_;
  int inputs_ = 0;
  std::deque<float> pending_[2];
  double startTime_ = -1;   // time of the first sample handed on
  std::int64_t handedOn_ = 0;  // sample frames handed on so far
};

}  // namespace pictrove
