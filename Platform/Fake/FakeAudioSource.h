#pragma once
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "Platform/AudioSource.h"
#include "Platform/FrameSource.h"

namespace pictrove {

// A 440 Hz tone in 10 ms pieces on a thread of its own; `failure` refuses
// the start with that reason. With `lateBy`, the first piece comes only that
// many seconds after the start, as a sound server may hand it out.
class FakeAudioSource final : public AudioSource {
 public:
  std::optional<std::string> failure;
  double lateBy = 0;
  Request started;

  ~FakeAudioSource() override { stop(); }

  std::optional<std::string> start(const Request& request, Sink sink) override {
    stop();
    if (failure) return failure;
    started = request;
    running_ = true;
    thread_ = std::thread([this, sink = std::move(sink)] {
      constexpr std::size_t piece = sampleRate / 100;
      std::vector<float> samples(piece * channels);
      std::int64_t made = 0;
      for (double until = FrameSource::now() + lateBy; running_ && FrameSource::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const double first = FrameSource::now();
      while (running_) {
        for (std::size_t i = 0; i < piece; ++i) {
          float v = 0.25f * static_cast<float>(std::sin(2 * M_PI * 440 * static_cast<double>(made + i) / sampleRate));
          samples[i * 2] = samples[i * 2 + 1] = v;
        }
        sink(samples.data(), piece, first + static_cast<double>(made) / sampleRate);
        made += piece;
        double next = first + static_cast<double>(made) / sampleRate;
        std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, next - FrameSource::now())));
      }
    });
    return std::nullopt;
  }

  void stop() override {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
  std::atomic<bool> running_{false};
};

}  // namespace pictrove
