#include "Platform/Linux/Sound/PulseAudioSource.h"

#include <algorithm>
#include <memory>

#include <pulse/error.h>
#include <pulse/simple.h>

#include "Platform/FrameSource.h"

namespace pictrove {

namespace {

constexpr std::size_t chunkFrames = AudioSource::sampleRate / 100;  // 10 ms
constexpr std::size_t maxLag = AudioSource::sampleRate / 5;          // 200 ms

struct SimpleFree {
  void operator()(pa_simple* s) const { pa_simple_free(s); }
};
using Simple = std::unique_ptr<pa_simple, SimpleFree>;

Simple connect(const char* device, const char* name, std::string& reason) {
  pa_sample_spec format{PA_SAMPLE_FLOAT32LE, AudioSource::sampleRate, AudioSource::channels};
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  attributes.fragsize = static_cast<std::uint32_t>(chunkFrames * sizeof(float) * AudioSource::channels);
  int error = 0;
  pa_simple* s = pa_simple_new(nullptr, "Pictrove", PA_STREAM_RECORD, device, name, &format, nullptr, &attributes, &error);
  if (s == nullptr) reason = pa_strerror(error);
  return Simple(s);
}

// When each chunk of a stream was taken. A stream has no gaps, so its
// samples are timed by counting from the first; the clock reading of each
// read would put a read that came late (a busy computer) after silence, and
// every sample after it that much too late. Only when the count falls behind
// what the server says it holds (samples were lost) or runs ahead of the
// clock does it start again from the read.
class SampleClock {
 public:
  // `now` is when the read returned, `waited` the server's latency then.
  double time(double now, double waited, std::size_t frames) {
    const double length = static_cast<double>(frames) / AudioSource::sampleRate;
    double read = now - length;
    double counted = first_ + static_cast<double>(count_) / AudioSource::sampleRate;
    if (count_ < 0 || read - waited - counted > allowed || counted > read + allowed) {
      first_ = read;
      count_ = 0;
      counted = read;
    }
    count_ += static_cast<std::int64_t>(frames);
    return counted;
  }

 private:
  static constexpr double allowed = 0.2;
  double first_ = 0;
  std::int64_t count_ = -1;
};

}  // namespace

std::optional<std::string> PulseAudioSource::start(const Request& request, Sink sink) {
  stop();
  std::vector<Simple> streams;
  std::string reason;
  if (request.microphone) {
    streams.push_back(connect(nullptr, "Microphone", reason));
    if (!streams.back()) return "the microphone couldn't be opened: " + reason + ".";
  }
  if (request.systemAudio) {
    streams.push_back(connect("@DEFAULT_MONITOR@", "System audio", reason));
    if (!streams.back()) return "the computer's sound couldn't be opened: " + reason + ".";
  }
  sink_ = std::move(sink);
  inputs_ = static_cast<int>(streams.size());
  pending_[0].clear();
  pending_[1].clear();
  startTime_ = -1;
  handedOn_ = 0;
  running_ = true;
  for (int i = 0; i < inputs_; ++i) {
    threads_.emplace_back([this, i, stream = std::shared_ptr<pa_simple>(streams[static_cast<std::size_t>(i)].release(),
                                                                          SimpleFree())] {
      std::vector<float> chunk(chunkFrames * channels);
      SampleClock clock;
      while (running_) {
        int error = 0;
        if (pa_simple_read(stream.get(), chunk.data(), chunk.size() * sizeof(float), &error) < 0) return;
        pa_usec_t latency = pa_simple_get_latency(stream.get(), &error);
        double waited = error == 0 ? static_cast<double>(latency) / 1e6 : 0;
        received(i, chunk.data(), chunkFrames, clock.time(FrameSource::now(), waited, chunkFrames));
      }
    });
  }
  return std::nullopt;
}

void PulseAudioSource::received(int input, const float* samples, std::size_t frames, double time) {
  std::lock_guard lock(mutex_);
  if (inputs_ == 1) {
    sink_(samples, frames, time);
    return;
  }
  if (startTime_ < 0) startTime_ = time;
  pending_[input].insert(pending_[input].end(), samples, samples + frames * channels);
  std::deque<float>& mine = pending_[input];
  std::deque<float>& other = pending_[1 - input];
  std::size_t together = std::min(mine.size(), other.size());
  // Past the allowed lag the other input counts as silent.
  std::size_t alone = mine.size() > maxLag * channels + together ? mine.size() - maxLag * channels - together : 0;
  std::size_t count = together + alone;
  if (count == 0) return;
  std::vector<float> mixed(count);
  for (std::size_t i = 0; i < count; ++i) {
    float sum = mine[i] + (i < together ? other[i] : 0.0f);
    mixed[i] = std::clamp(sum, -1.0f, 1.0f);
  }
  mine.erase(mine.begin(), mine.begin() + static_cast<std::ptrdiff_t>(count));
  other.erase(other.begin(), other.begin() + static_cast<std::ptrdiff_t>(together));
  double at = startTime_ + static_cast<double>(handedOn_) / sampleRate;
  handedOn_ += static_cast<std::int64_t>(count / channels);
  sink_(mixed.data(), count / channels, at);
}

void PulseAudioSource::stop() {
  running_ = false;
  for (auto& thread : threads_)
    if (thread.joinable()) thread.join();
  threads_.clear();
}

}  // namespace pictrove
