/*
 * Opens the inner source early on a thread of its own and buffers its sound until start supplies a
 * sink. start joins the opening thread before it reads failure_ or warmed_, then either replays
 * the buffer and goes live or restarts the inner source for another request. mutex_ guards the
 * sink and the buffer.
 */
#include "Platform/Linux/Sound/WarmAudioSource.h"

namespace pictrove {

namespace {

bool same(const AudioSource::Request& a, const AudioSource::Request& b) {
  return a.microphone == b.microphone && a.systemAudio == b.systemAudio;
}

}  // namespace

WarmAudioSource::~WarmAudioSource() { stop(); }

void WarmAudioSource::warm(const Request& request) {
  stop();
  warmed_ = request;
  failure_.reset();
  opening_ = std::thread([this, request] {
    failure_ = inner_->start(request, [this](const float* samples, std::size_t frames, double time) {
      received(samples, frames, time);
    });
  });
}

void WarmAudioSource::opened() {
  if (opening_.joinable()) opening_.join();
  if (failure_) warmed_.reset();
}

bool WarmAudioSource::isWarmFor(const Request& request) const { return warmed_ && same(*warmed_, request); }

void WarmAudioSource::received(const float* samples, std::size_t frames, double time) {
  std::lock_guard lock(mutex_);
  if (sink_) {
    sink_(samples, frames, time);
    return;
  }
  held_.push_back({std::vector<float>(samples, samples + frames * channels), frames, time});
  heldFrames_ += frames;
  // Keeps at most a second, but always the newest piece: with pieces of 10 ms, the 101st drops the
  // first.
  while (heldFrames_ > static_cast<std::size_t>(sampleRate) && held_.size() > 1) {
    heldFrames_ -= held_.front().frames;
    held_.pop_front();
  }
}

std::optional<std::string> WarmAudioSource::start(const Request& request, Sink sink) {
  opened();
  if (!isWarmFor(request)) {
    stop();
    return inner_->start(request, std::move(sink));
  }
  // What came so far first, then the stream as it comes.
  std::lock_guard lock(mutex_);
  for (const Piece& piece : held_) sink(piece.samples.data(), piece.frames, piece.time);
  held_.clear();
  heldFrames_ = 0;
  sink_ = std::move(sink);
  return std::nullopt;
}

void WarmAudioSource::stop() {
  if (opening_.joinable()) opening_.join();
  // Comes before the lock: the inner source may wait here for a thread that is itself waiting for
  // mutex_ in received.
  inner_->stop();
  warmed_.reset();
  std::lock_guard lock(mutex_);
  sink_ = nullptr;
  held_.clear();
  heldFrames_ = 0;
}

}  // namespace pictrove
