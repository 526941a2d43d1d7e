#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "Platform/FrameSource.h"

namespace pictrove {

// Frames of one colour that changes with every frame, at the asked rate on a
// thread of its own; `failure` refuses the start, `disconnect()` stops it as
// a display that went away would. With `noise`, every pixel is random, so
// the recording is as large as a recording of that size gets. Like a source
// that asks the desktop first, `refusal` stops it before its first frame,
// and `firstFrameAfter` holds the frames back for that many seconds. With
// `asksFirst` a share waits for the test's answerShare(), as one waits for
// the person.
class FakeFrameSource final : public FrameSource {
 public:
  std::optional<std::string> failure;
  std::optional<std::string> refusal;
  double firstFrameAfter = 0;
  bool noise = false;
  bool asksFirst = false;
  std::atomic<int> delivered{0};
  Request started;
  std::optional<Request> shared;

  ~FakeFrameSource() override { stop(); }

  void share(const Request& request, Answered answered) override {
    shared = request;
    if (!asksFirst) return answered(std::nullopt);
    pendingShare_ = std::move(answered);
  }
  // The desktop's answer to the share waiting for it: none for yes.
  void answerShare(std::optional<std::string> refusal) {
    Answered answered = std::move(pendingShare_);
    pendingShare_ = nullptr;
    if (answered) answered(std::move(refusal));
  }

  std::optional<std::string> start(const Request& request, Sink sink, Stopped stopped) override {
    stop();
    if (failure) return failure;
    started = request;
    running_ = true;
    disconnected_ = false;
    thread_ = std::thread([this, request, sink = std::move(sink), stopped = std::move(stopped)] {
      std::vector<std::uint8_t> pixels(static_cast<std::size_t>(request.width) * request.height * 4);
      const double interval = 1.0 / std::max(1, request.frameRate);
      std::uint64_t seed = 1;
      for (double until = now() + firstFrameAfter; running_ && now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (refusal && running_) {
        stopped(*refusal);
        return;
      }
      double next = now();
      while (running_) {
        if (disconnected_) {
          stopped("That display isn't connected anymore.");
          return;
        }
        std::uint8_t shade = static_cast<std::uint8_t>(delivered * 7);
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
          if (noise) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            pixels[i] = static_cast<std::uint8_t>(seed >> 56);
            pixels[i + 1] = static_cast<std::uint8_t>(seed >> 48);
            pixels[i + 2] = static_cast<std::uint8_t>(seed >> 40);
          } else {
            pixels[i] = pixels[i + 1] = pixels[i + 2] = shade;
          }
        }
        sink(Frame{pixels.data(), request.width * 4, request.width, request.height, now()});
        ++delivered;
        next += interval;
        std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, next - now())));
      }
    });
    return std::nullopt;
  }

  void stop() override {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }

  void disconnect() { disconnected_ = true; }

 private:
  std::thread thread_;
  Answered pendingShare_;
  std::atomic<bool> running_{false};
  std::atomic<bool> disconnected_{false};
};

}  // namespace pictrove
