#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "App/Compression/BackgroundCompressor.h"
#include "App/Recording/RecordingController.h"
#include "App/Recording/RecordingStage.h"
#include "Core/History/CaptureHistory.h"
#include "Platform/Fake/FakeAudioSource.h"
#include "Platform/Fake/FakeFrameSource.h"
#include "Recording/RecordingTrimmer.h"
#include "tests/App/AppTestSupport.h"
#include "tests/Recording/MovieSupport.h"

namespace pictrove {
namespace {

// The model with fake sources that a test can reach while they run.
class RecordingFixture : public ModelFixture {
 public:
  explicit RecordingFixture(VideoCompressor* videoCompressor = nullptr, bool noisyFrames = false) {
    compressor = videoCompressor;
    makeFrameSource = [this, noisyFrames] {
      auto source = std::make_unique<FakeFrameSource>();
      source->failure = frameFailure;
      source->noise = noisyFrames;
      frames = source.get();
      return std::unique_ptr<FrameSource>(std::move(source));
    };
    makeAudioSource = [this] {
      auto source = std::make_unique<FakeAudioSource>();
      source->failure = soundFailure;
      sound = source.get();
      return std::unique_ptr<AudioSource>(std::move(source));
    };
    change([](CapturePreferences& p) {
      p.recording.countdownSeconds = 0;
      p.recording.systemAudio = true;
    });
  }

  RecordingController& recorder() { return model().recorder(); }
  RecordingTarget display() { return RecordingTarget::wholeDisplay(screen.displayList.front()); }

  // Lets the sources run for real time while the event loop turns.
  static void run(double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      settle();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // Turns the event loop until the recording is finished.
  void waitUntilSaved() {
    for (int i = 0; i < 2000 && recorder().isProcessing(); ++i) {
      settle();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(recorder().isProcessing());
  }
  std::vector<std::filesystem::path> saved() { return files(saveFolder()); }

  std::optional<std::string> frameFailure, soundFailure;
  FakeFrameSource* frames = nullptr;
  FakeAudioSource* sound = nullptr;
};

TEST(RecordingController, RecordsPausesResumesAndSavesOneFileWithoutThePause) {
  RecordingFixture f;
  ASSERT_FALSE(f.recorder().start(f.display()));
  EXPECT_TRUE(f.recorder().isRecording());
  EXPECT_EQ(f.frames->started.width, 400);
  EXPECT_TRUE(f.sound->started.systemAudio);
  f.run(0.6);
  f.recorder().pause();
  f.run(0.6);
  f.recorder().resume();
  f.run(0.6);
  f.recorder().stop();
  EXPECT_FALSE(f.recorder().isRecording());
  EXPECT_TRUE(f.recorder().isProcessing());
  f.waitUntilSaved();
  EXPECT_FALSE(f.recorder().lastError()) << *f.recorder().lastError();

  auto files = f.saved();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files.front().extension(), ".mp4");
  auto inspected = std::get<RecordingTrimmer::Inspection>(RecordingTrimmer::inspect(files.front()));
  EXPECT_NEAR(inspected.duration, 1.2, 0.25);
  EXPECT_EQ(inspected.size, (Size{400, 300}));
  EXPECT_EQ(probe(files.front(), "stream=codec_type"), "video\naudio\n");
  ASSERT_FALSE(f.model().history().entries.empty());
  EXPECT_EQ(f.model().history().entries.front().path, files.front().string());
  EXPECT_EQ(f.model().history().entries.front().kind, CaptureKind::recording);
  // Nothing is left in the scratch folders.
  EXPECT_TRUE(ModelFixture::files(f.paths.recordingScratchFolder()).empty());
}

TEST(RecordingController, StartsAreRefusedWhileOneStartsRunsOrFinishes) {
  RecordingFixture f;
  ASSERT_FALSE(f.recorder().start(f.display()));
  EXPECT_EQ(f.recorder().start(f.display()), RecordingError::busy());
  f.run(0.3);
  f.recorder().stop();
  ASSERT_TRUE(f.recorder().isProcessing());
  EXPECT_EQ(f.recorder().start(f.display()), RecordingError::busy());
  EXPECT_FALSE(f.recorder().lastError());
  f.waitUntilSaved();
  ASSERT_FALSE(f.recorder().start(f.display()));
  f.run(0.3);
  f.recorder().stop();
  f.waitUntilSaved();
  EXPECT_EQ(f.saved().size(), 2u);
}

TEST(RecordingController, ASoundSourceThatWontOpenStopsTheStartWithItsReason) {
  RecordingFixture f;
  f.soundFailure = "the computer's sound couldn't be opened: Connection refused.";
  auto error = f.recorder().start(f.display());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message(),
            "The recording couldn't start: the computer's sound couldn't be opened: Connection refused.");
  EXPECT_EQ(f.recorder().lastError(), error->message());
  EXPECT_FALSE(f.recorder().isRecording());
  EXPECT_TRUE(ModelFixture::files(f.paths.recordingScratchFolder()).empty());

  f.screen.displayList.clear();
  EXPECT_EQ(f.recorder().start(f.display()), RecordingError::displayNotFound());
}

TEST(RecordingController, ADisplayThatGoesEndsTheRecordingAndSavesWhatWasRecorded) {
  RecordingFixture f;
  ASSERT_FALSE(f.recorder().start(f.display()));
  f.run(0.5);
  f.frames->disconnect();
  f.run(0.2);
  EXPECT_FALSE(f.recorder().isRecording());
  f.waitUntilSaved();
  EXPECT_EQ(f.recorder().lastError(), "The recording stopped early: That display isn't connected anymore.");
  EXPECT_EQ(f.saved().size(), 1u);
}

TEST(RecordingController, AnUnwritableSaveFolderKeepsTheRecordingAndSaysWhere) {
  RecordingFixture f;
  std::filesystem::create_directories(f.paths.home);
  std::ofstream(f.saveFolder()) << "a file where the folder should be";
  ASSERT_FALSE(f.recorder().start(f.display()));
  f.run(0.4);
  f.recorder().stop();
  f.waitUntilSaved();
  auto kept = ModelFixture::files(f.paths.unsavedRecordingsFolder());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept.front().filename(), "Recording 2026-06-12 03.22.47.mp4");
  ASSERT_TRUE(f.recorder().lastError());
  EXPECT_EQ(f.recorder().lastError()->rfind("Couldn't save the recording to " + f.saveFolder().string() + ": ", 0), 0u);
  EXPECT_NE(f.recorder().lastError()->find(" It's kept in " + kept.front().string() + "."), std::string::npos);
}

TEST(RecordingController, ALeftoverReproSidecarTakesItsNameAndCompressionWithoutACompressorSavesWhole) {
  RecordingFixture f;
  f.change([](CapturePreferences& p) {
    p.filenamePattern = "Clip";
    p.recording.autoCompress = true;
  });
  std::filesystem::create_directories(f.saveFolder());
  std::ofstream(f.saveFolder() / "Clip.repro.json") << "{}";
  ASSERT_FALSE(f.recorder().start(f.display()));
  f.run(0.3);
  f.recorder().stop();
  f.waitUntilSaved();
  EXPECT_TRUE(std::filesystem::exists(f.saveFolder() / "Clip 2.mp4"));
  EXPECT_FALSE(std::filesystem::exists(f.saveFolder() / "Clip.mp4"));
  EXPECT_EQ(f.recorder().lastError(), "Couldn't compress the recording, so the full-size file was saved. "
                                      "Compression isn't available in this build of Pictrove.");
}

// The application's compressor on a recording over the limit: the copy fits
// it, the original stays beside it when asked, and the history holds the copy.
TEST(RecordingController, ARecordingOverTheLimitIsSavedCompressedWithTheOriginalBeside) {
  BackgroundCompressor compressor;
  RecordingFixture f(&compressor, /*noisyFrames=*/true);
  f.change([](CapturePreferences& p) {
    p.filenamePattern = "Clip";
    p.recording.systemAudio = false;
    p.recording.autoCompress = true;
    p.recording.compressTargetMB = 0.5;
    p.recording.keepOriginal = true;
  });
  ASSERT_FALSE(f.recorder().start(f.display()));
  f.run(1.5);
  f.recorder().stop();
  bool sawCompressing = false;
  // The most seen: a retry, smaller, starts again from nothing.
  std::optional<double> lastProgress;
  for (int i = 0; i < 3000 && f.recorder().isProcessing(); ++i) {
    if (f.recorder().isCompressing()) sawCompressing = true;
    if (auto now = f.recorder().progress()) lastProgress = std::max(*now, lastProgress.value_or(0));
    ModelFixture::settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(f.recorder().isProcessing());
  EXPECT_FALSE(f.recorder().lastError()) << *f.recorder().lastError();
  EXPECT_TRUE(sawCompressing);
  ASSERT_TRUE(lastProgress);
  EXPECT_GT(*lastProgress, 0.5);

  std::filesystem::path copy = f.saveFolder() / "Clip.mp4", original = f.saveFolder() / "Clip original.mp4";
  ASSERT_EQ(f.saved(), (std::vector<std::filesystem::path>{original, copy}));  // sorted by name
  EXPECT_GT(std::filesystem::file_size(original), 500'000u);
  EXPECT_LE(std::filesystem::file_size(copy), 500'000u);
  EXPECT_GT(std::filesystem::file_size(copy), 250'000u);
  EXPECT_EQ(probe(copy, "stream=codec_name", "v"), "h264\n");
  EXPECT_TRUE(decodesCleanly(copy));
  EXPECT_NEAR(probedNumber(copy, "format=duration"), probedNumber(original, "format=duration"), 0.1);
  ASSERT_FALSE(f.model().history().entries.empty());
  EXPECT_EQ(f.model().history().entries.front().path, copy.string());
  EXPECT_TRUE(ModelFixture::files(f.paths.recordingScratchFolder()).empty());
}

// The scratch folder on a small disk of its own that fills mid-recording.
// Mounting needs root.
TEST(RecordingController, AFullDiskEndsThePartAndSavesWhatWasWritten) {
  RecordingFixture f(nullptr, /*noisyFrames=*/true);
  std::filesystem::create_directories(f.paths.cacheFolder);
  if (::geteuid() != 0 ||
      runProgram("/usr/bin/mount", {"-t", "tmpfs", "-o", "size=16m,mode=0700", "tmpfs", f.paths.cacheFolder.string()}).status != 0)
    GTEST_SKIP() << "mounting a small disk needs root";
  struct Unmount {
    std::filesystem::path at;
    ~Unmount() { runProgram("/usr/bin/umount", {"-l", at.string()}); }
  } unmount{f.paths.cacheFolder};

  auto refused = f.recorder().start(f.display());
  ASSERT_FALSE(refused) << refused->message();
  f.run(2.5);
  {
    std::ofstream filler(f.paths.cacheFolder / "filler", std::ios::binary);
    std::string block(1 << 16, '\0');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  f.run(1.0);
  f.recorder().stop();
  f.waitUntilSaved();
  // Whichever step met the full disk first says so.
  ASSERT_TRUE(f.recorder().lastError());
  EXPECT_NE(f.recorder().lastError()->find("No space left on device"), std::string::npos) << *f.recorder().lastError();
  auto files = f.saved();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(decodesCleanly(files.front()));
  double seconds = probedNumber(files.front(), "format=duration");
  EXPECT_GE(seconds, 0.5);
  EXPECT_LT(seconds, 3.0);
}

TEST(RecordingController, LeftoversOfAKilledRunGoToUnsavedRecordings) {
  RecordingFixture f;
  auto folder = f.paths.recordingScratchFolder() / "8A3F0F5E-2B1C-4D5E-9F00-112233445566";
  std::filesystem::create_directories(folder);
  writeMovie(folder / "Part 1.mp4", 0.5);
  writeMovie(folder / "Part 2.mp4", 0.5);
  std::ofstream(folder / RecordingController::lockName) << "2026-06-01T10:00:00Z";
  auto kept = f.recorder().recoverLeftovers();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept.front(), f.paths.unsavedRecordingsFolder() / "Recording 2026-06-01 10.00.00.mp4");
  EXPECT_NEAR(std::get<RecordingTrimmer::Inspection>(RecordingTrimmer::inspect(kept.front())).duration, 1.0, 0.1);
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(RecordingController, FinishBeforeQuitAnswersOnceTheRecordingIsSaved) {
  RecordingFixture f;
  bool done = false;
  f.recorder().finishBeforeQuit([&] { done = true; });
  EXPECT_TRUE(done);
  ASSERT_FALSE(f.recorder().start(f.display()));
  f.run(0.3);
  done = false;
  f.recorder().finishBeforeQuit([&] { done = true; });
  EXPECT_FALSE(done);
  f.waitUntilSaved();
  EXPECT_TRUE(done);
  EXPECT_EQ(f.saved().size(), 1u);
}

}  // namespace
}  // namespace pictrove
