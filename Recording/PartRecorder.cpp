/*
 * Feeds pictures and sound, arriving through callbacks from their sources, into the writer of the
 * current part, with times counted from that part's first picture. Sound that comes before that
 * picture is held and handed over with it. The mutex guards which part is current and when it
 * began; pictures are added outside it, through a shared pointer taken under it. Ending a part
 * detaches it and finishes it on a thread of its own; stopping joins those threads and gathers
 * their failures.
 */
#include "Recording/PartRecorder.h"

#include <system_error>

namespace pictrove {

namespace {

// How long the first picture waits for the sound; a sound server holds back
// at most about 2 s. Past that the recording begins, silent until it comes.
constexpr double maxSoundWait = 2.5;

std::string writeFailure(const std::string& reason) {
  return "Its file couldn't be written (" + reason + ").";
}

}  // namespace

PartRecorder::~PartRecorder() { stop(); }

// Creates the writer before taking the lock, then puts it in place with no start time and no held
// sound. The codec it settled on goes back into the setup, so later parts ask for the same one.
std::optional<std::string> PartRecorder::openPart(const std::filesystem::path& file) {
  auto opened = PartWriter::open(file, setup_.writer, setup_.write);
  if (auto* reason = std::get_if<std::string>(&opened)) return *reason;
  std::shared_ptr<PartWriter> writer = std::move(std::get<std::unique_ptr<PartWriter>>(opened));
  setup_.writer.codec = writer->settings().codec;
  std::lock_guard lock(mutex_);
  part_ = std::move(writer);
  partStart_.reset();
  held_.clear();
  heldFrames_ = 0;
  return std::nullopt;
}

void PartRecorder::frameArrived(const FrameSource::Frame& frame) {
  std::shared_ptr<PartWriter> part;
  double start = 0;
  bool first = false;
  {
    std::lock_guard lock(mutex_);
    if (!part_ || (endsAt_ && frame.time > *endsAt_)) return;
    if (!partStart_) {
      // The picture is dropped and the part stays unbegun. With `startedAt_` at 100, a picture at
      // 102.4 is left out while no sound has come; one at 102.5 begins the part.
      if (setup_.writer.sound && setup_.waitsForSound && !soundFlowing_ && frame.time - startedAt_ < maxSoundWait)
        return;
      // This picture becomes the part's zero: sound held from 0.3 s earlier goes in at -0.3, and
      // the writer leaves out what lies before zero.
      partStart_ = frame.time;
      first = !firstPicture_;
      if (first) firstPicture_ = frame.time;
      // Under the lock, so that no later sound goes in before it.
      for (const Held& piece : held_)
        part_->addSamples(piece.samples.data(), piece.samples.size() / AudioSource::channels, piece.time - frame.time);
      held_.clear();
      heldFrames_ = 0;
    }
    part = part_;
    start = *partStart_;
  }
  if (first && setup_.firstPicture) setup_.firstPicture(frame.time);
  // This may wait for room in the writer's queue, so the lock is already released; the shared
  // pointer keeps the writer alive if a pause detaches it meanwhile.
  part->addFrame(frame.pixels, frame.stride, frame.width, frame.height, frame.time - start);
  if (auto failure = part->failure()) stopWith(writeFailure(*failure));
}

void PartRecorder::stopWith(const std::string& reason) {
  if (toldStopped_.exchange(true)) return;
  if (stopped_) stopped_(reason);
}

void PartRecorder::soundArrived(const float* samples, std::size_t count, double time) {
  std::shared_ptr<PartWriter> part;
  double start = 0;
  {
    std::lock_guard lock(mutex_);
    soundFlowing_ = true;
    if (!part_) return;
    if (!partStart_) {
      held_.push_back({std::vector<float>(samples, samples + count * AudioSource::channels), time});
      heldFrames_ += count;
      // Keeps about the last second: the oldest pieces go, but the newest stays even when it alone
      // is longer.
      while (heldFrames_ > static_cast<std::size_t>(AudioSource::sampleRate) && held_.size() > 1) {
        heldFrames_ -= held_.front().samples.size() / AudioSource::channels;
        held_.pop_front();
      }
      return;
    }
    part = part_;
    start = *partStart_;
  }
  part->addSamples(samples, count, time - start);
}

void PartRecorder::endPart() {
  std::shared_ptr<PartWriter> part;
  {
    std::lock_guard lock(mutex_);
    part.swap(part_);
  }
  if (!part) return;
  // On the heap, so that the thread's pointer stays valid while `endings_` grows.
  auto ending = std::make_unique<Ending>();
  Ending* e = ending.get();
  auto finish = [this, part, e] {
    e->failure = part->finish();
    // A part that couldn't be ended while paused ends the recording too.
    if (e->failure) stopWith(writeFailure(*e->failure));
  };
  try {
    ending->thread = std::thread(finish);
  } catch (const std::system_error&) {
    finish();  // out of threads: ended here, before going on
  }
  endings_.push_back(std::move(ending));
}

std::optional<std::string> PartRecorder::start(const Setup& setup, const std::filesystem::path& firstPart,
                                               std::function<void(const std::string&)> stopped) {
  stop();
  stopped_ = std::move(stopped);
  toldStopped_ = false;
  setup_ = setup;
  setup_.writer.sound = setup.sound.microphone || setup.sound.systemAudio;
  if (auto reason = openPart(firstPart)) return reason;
  {
    std::lock_guard lock(mutex_);
    soundFlowing_ = false;
    firstPicture_.reset();
    endsAt_.reset();
    startedAt_ = FrameSource::now();
  }
  // The sound first: it is the one that may take a while to come.
  if (setup_.writer.sound) {
    auto onSound = [this](const float* samples, std::size_t count, double time) { soundArrived(samples, count, time); };
    if (auto reason = sound_.start(setup.sound, onSound)) {
      endPart();
      stop();
      return reason;
    }
  }
  auto onFrame = [this](const FrameSource::Frame& frame) { frameArrived(frame); };
  auto onStopped = [this](const std::string& reason) { stopWith(reason); };
  if (auto reason = frames_.start(setup.frames, onFrame, onStopped)) {
    // `stop` leaves the sources alone while `running_` is false, so the sound is stopped here.
    sound_.stop();
    endPart();
    stop();
    return reason;
  }
  running_ = true;
  return std::nullopt;
}

std::optional<double> PartRecorder::firstPicture() {
  std::lock_guard lock(mutex_);
  return firstPicture_;
}

void PartRecorder::pause() { endPart(); }

std::optional<std::string> PartRecorder::resume(const std::filesystem::path& nextPart) {
  return openPart(nextPart);
}

void PartRecorder::endAt(double time) {
  std::lock_guard lock(mutex_);
  endsAt_ = time;
}

std::optional<std::string> PartRecorder::stop() {
  if (running_) {
    // A source waiting for the part's room would hold its own stop.
    {
      std::lock_guard lock(mutex_);
      if (part_) part_->stopWaiting();
    }
    frames_.stop();
    sound_.stop();
    running_ = false;
  }
  endPart();
  std::optional<std::string> failure;
  // In the order the parts ended, so the earliest part's failure is the one returned.
  for (auto& ending : endings_) {
    if (ending->thread.joinable()) ending->thread.join();
    if (ending->failure && !failure) failure = ending->failure;
  }
  endings_.clear();
  return failure;
}

}  // namespace pictrove
