#include "Recording/PartRecorder.h"

namespace pictrove {

PartRecorder::~PartRecorder() { stop(); }

std::optional<std::string> PartRecorder::openPart(const std::filesystem::path& file) {
  auto opened = PartWriter::open(file, setup_.writer);
  if (auto* reason = std::get_if<std::string>(&opened)) return *reason;
  std::shared_ptr<PartWriter> writer = std::move(std::get<std::unique_ptr<PartWriter>>(opened));
  setup_.writer.codec = writer->settings().codec;
  std::lock_guard lock(mutex_);
  part_ = std::move(writer);
  partStart_ = FrameSource::now();
  return std::nullopt;
}

void PartRecorder::endPart() {
  std::shared_ptr<PartWriter> part;
  {
    std::lock_guard lock(mutex_);
    part.swap(part_);
  }
  if (part) endings_.push_back(std::async(std::launch::async, [part] { return part->finish(); }));
}

std::optional<std::string> PartRecorder::start(const Setup& setup, const std::filesystem::path& firstPart,
                                               std::function<void(const std::string&)> stopped) {
  stop();
  setup_ = setup;
  setup_.writer.sound = setup.sound.microphone || setup.sound.systemAudio;
  if (auto reason = openPart(firstPart)) return reason;
  auto onFrame = [this](const FrameSource::Frame& frame) {
    std::shared_ptr<PartWriter> part;
    double start = 0;
    {
      std::lock_guard lock(mutex_);
      part = part_;
      start = partStart_;
    }
    if (part) part->addFrame(frame.pixels, frame.stride, frame.width, frame.height, frame.time - start);
  };
  if (auto reason = frames_.start(setup.frames, onFrame, std::move(stopped))) {
    endPart();
    stop();
    return reason;
  }
  if (setup_.writer.sound) {
    auto onSound = [this](const float* samples, std::size_t count, double time) {
      std::shared_ptr<PartWriter> part;
      double start = 0;
      {
        std::lock_guard lock(mutex_);
        part = part_;
        start = partStart_;
      }
      if (part) part->addSamples(samples, count, time - start);
    };
    if (auto reason = sound_.start(setup.sound, onSound)) {
      frames_.stop();
      endPart();
      stop();
      return reason;
    }
  }
  running_ = true;
  return std::nullopt;
}

void PartRecorder::pause() { endPart(); }

std::optional<std::string> PartRecorder::resume(const std::filesystem::path& nextPart) {
  return openPart(nextPart);
}

std::optional<std::string> PartRecorder::stop() {
  if (running_) {
    frames_.stop();
    sound_.stop();
    running_ = false;
  }
  endPart();
  std::optional<std::string> failure;
  for (auto& ending : endings_) {
    auto reason = ending.get();
    if (reason && !failure) failure = reason;
  }
  endings_.clear();
  return failure;
}

}  // namespace pictrove
