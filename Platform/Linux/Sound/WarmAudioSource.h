#pragma once
// A sound source opened ahead of its recording. While the person picks what
// to record, the stream is opened and runs, keeping only its last second;
// the recording's start then takes over a stream already flowing, with what
// it kept, instead of waiting for a sound server that may take seconds to
// hand out the first sound. A start asking for other sound opens afresh.
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/AudioSource.h"

namespace pictrove {

class WarmAudioSource final : public AudioSource {
 public:
  explicit WarmAudioSource(std::unique_ptr<AudioSource> inner) : inner_(std::move(inner)) {}
  ~WarmAudioSource() override;

  // Opens `request` on a thread of its own and returns at once.
  void warm(const Request& request);
  // Whether a start with `request` takes over the stream warmed for it.
  bool isWarmFor(const Request& request) const;

  std::optional<std::string> start(const Request& request, Sink sink) override;
  void stop() override;

 private:
  struct Piece {
    std::vector<float> samples;
    std::size_t frames = 0;
    double time = 0;
  };
  void received(const float* samples, std::size_t frames, double time);
  // Waits for an opening under way to be done.
  void opened();

  std::unique_ptr<AudioSource> inner_;
  std::thread opening_;
  std::optional<Request> warmed_;  // the stream running, once opened
  std::optional<std::string> failure_;
  std::mutex mutex_;
  Sink sink_;
  std::deque<Piece> held_;
  std::size_t heldFrames_ = 0;
};

}  // namespace pictrove
