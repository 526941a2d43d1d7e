#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "Background/Background.h"
#include "Platform/Fake/FakeAudioSource.h"
#include "Platform/Fake/FakeFrameSource.h"
#include "Recording/PartRecorder.h"
#include "Recording/RecordingSegments.h"
#include "tests/Recording/MovieSupport.h"
#include "tests/Support/StallingDisk.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

// Hands the recorder the pictures the test gives it, each with the time the
// test says it was taken, on the test's thread.
class ScriptedFrames final : public FrameSource {
 public:
  std::optional<std::string> start(const Request& request, Sink sink, Stopped) override {
    request_ = request;
    sink_ = std::move(sink);
    return std::nullopt;
  }
  void stop() override {}

  void deliver(double time) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(request_.width) * request_.height * 4,
                                     static_cast<std::uint8_t>(time * 300));
    sink_(Frame{pixels.data(), request_.width * 4, request_.width, request_.height, time});
  }

 private:
  Request request_;
  Sink sink_;
};

// The end falls where the person stopped: a picture taken before it that
// arrives after is kept, one taken after it is not, and the sound ends with
// the last picture.
TEST(PartRecorder, EndsWithThePictureTakenWhenItWasStopped) {
  TemporaryFolder folder;
  ScriptedFrames frames;
  FakeAudioSource sound;
  PartRecorder recorder(frames, sound);
  PartRecorder::Setup setup;
  setup.frames = {0, 0, 64, 64, 30, false};
  setup.writer = {64, 64, 30, PartWriter::Codec::h264, true};
  setup.sound = {false, true};
  setup.waitsForSound = false;
  auto part = folder.path() / "Part 1.mp4";
  ASSERT_FALSE(recorder.start(setup, part, [](const std::string&) {}));
  const double begun = FrameSource::now();
  for (int i = 0; i < 30; ++i) frames.deliver(begun + i / 30.0);
  recorder.endAt(begun + 1.01);
  frames.deliver(begun + 1.0);
  frames.deliver(begun + 1.0 + 1 / 30.0);
  frames.deliver(begun + 2.0);
  ASSERT_FALSE(recorder.stop());

  std::vector<double> times = pictureTimes(part);
  ASSERT_EQ(times.size(), 31u);
  EXPECT_NEAR(times.back() - times.front(), 1.0, 1e-3);
  EXPECT_NEAR(probedNumber(part, "stream=duration", "a"), 1.0 + 1 / 30.0, 0.03);
}

// A disk that stops answering mid-recording, while the source waits for the
// encoder's room: the stop doesn't wait for the disk, says so, and the part
// keeps what was written before.
TEST(PartRecorder, StopsWithWhatWasWrittenWhenTheDiskStopsAnswering) {
  TemporaryFolder folder;
  FakeFrameSource frames;  // on a thread of its own, which its stop joins
  FakeAudioSource sound;
  auto disk = std::make_shared<StallingDisk>();
  PartRecorder::Setup setup;
  setup.frames = {0, 0, 64, 64, 30, false};
  setup.writer = {64, 64, 30, PartWriter::Codec::h264, false};
  setup.write = StallingDisk::writerFor(disk);
  auto part = folder.path() / "Part 1.mp4";
  auto recorder = std::make_unique<PartRecorder>(frames, sound);
  ASSERT_FALSE(recorder->start(setup, part, [](const std::string&) {}));
  // A fragment is written out every second; the next one finds the disk
  // stalled. The first is begun as the stall comes, so it is written whole.
  for (int i = 0; i < 3000 && disk->fragments() < 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(disk->fragments(), 1) << "no fragment was written";
  disk->stall();
  ASSERT_TRUE(disk->waitForAWrite());
  // Long enough for the source to fill the encoder's queue and wait on it.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));

  std::mutex mutex;
  std::condition_variable stoppedWake;
  std::optional<std::optional<std::string>> stopped;
  std::thread stopping([&] {
    std::optional<std::string> failure = recorder->stop();
    std::lock_guard lock(mutex);
    stopped = failure;
    stoppedWake.notify_all();
  });
  bool returned = false;
  {
    std::unique_lock lock(mutex);
    returned = stoppedWake.wait_for(lock, std::chrono::seconds(20), [&] { return stopped.has_value(); });
  }
  if (!returned) disk->release();
  stopping.join();
  ASSERT_TRUE(returned) << "the stop waited for the disk";
  EXPECT_EQ(*stopped, std::optional<std::string>(PartWriter::diskNotAnswering));
  auto joined = folder.path() / "Joined.mp4";
  EXPECT_TRUE(RecordingSegments::hasPictures(part));
  EXPECT_FALSE(RecordingSegments::join({part}, joined));
  EXPECT_TRUE(decodesCleanly(joined));
  EXPECT_GT(pictureTimes(joined).size(), 10u);

  // The encoder given up on still belongs to the background work that a
  // quit waits for up to its bound; let go, it ends by itself.
  EXPECT_FALSE(Background::stopAll(std::chrono::milliseconds(200)));
  recorder.reset();
  disk->release();
  EXPECT_TRUE(Background::stopAll(std::chrono::seconds(20)));
}

}  // namespace
}  // namespace pictrove
