#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include "App/Recording/RecordingService.h"
#include "App/Compression/BackgroundCompressor.h"
#include "App/Recording/RecordingController.h"
#include "App/Recording/RecordingStage.h"
#include "Background/Background.h"
#include "Core/Base/FileMode.h"
#include "Core/History/CaptureHistory.h"
#include "Platform/Fake/FakeAudioSource.h"
#include "Platform/Fake/FakeFrameSource.h"
#include "Platform/Linux/Files/FileMove.h"
#include "Recording/RecordingTrimmer.h"
#include "tests/App/AppTestSupport.h"
#include "tests/App/RecordingServiceFixture.h"
#include "tests/Recording/MovieSupport.h"
#include "tests/Support/StallingDisk.h"

namespace pictrove {
namespace {

// The recording service alone with fake sources that a test can reach while
// they run.
class RecordingFixture : public RecordingServiceFixture {
 public:
  explicit RecordingFixture(VideoCompressor* videoCompressor = nullptr, bool noisyFrames = false) {
    fakes.compressor = videoCompressor;
    fakes.makeFrameSource = [this, noisyFrames] {
      auto source = std::make_unique<FakeFrameSource>();
      source->failure = frameFailure;
      source->refusal = frameRefusal;
      source->firstFrameAfter = firstFrameAfter;
      source->noise = noisyFrames;
      source->asksFirst = framesAskFirst;
      frames = source.get();
      ++framesMade;
      return std::unique_ptr<FrameSource>(std::move(source));
    };
    fakes.makeAudioSource = [this] {
      auto source = std::make_unique<FakeAudioSource>();
      source->failure = soundFailure;
      source->lateBy = soundLateBy;
      sound = source.get();
      return std::unique_ptr<AudioSource>(std::move(source));
    };
    change([](CapturePreferences& p) {
      p.recording.countdownSeconds = 0;
      p.recording.systemAudio = true;
    });
  }

  RecordingController& recorder() { return recording().recorder(); }
  RecordingTarget display() { return RecordingTarget::wholeDisplay(fakes.screen.displayList.front()); }

  // Lets the sources run for real time while the event loop turns.
  static void run(double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      ModelFixture::settle();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // Turns the event loop until the recording under way has its first
  // picture, which a busy machine's source may take a while over.
  bool waitForFirstPicture() {
    for (int i = 0; i < 2000 && !recorder().firstPicture(); ++i) run(0.01);
    return recorder().firstPicture().has_value();
  }
  // Turns the event loop until the recording is finished.
  void waitUntilSaved() {
    for (int i = 0; i < 2000 && recorder().isProcessing(); ++i) {
      ModelFixture::settle();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(recorder().isProcessing());
  }
  std::vector<std::filesystem::path> saved() { return ModelFixture::files(fakes.saveFolder()); }
  // What `recorder` kept of a killed run's leftovers, once it has answered.
  static std::vector<std::filesystem::path> recover(RecordingController& recorder) {
    std::optional<std::vector<std::filesystem::path>> kept;
    recorder.recoverLeftovers([&](std::vector<std::filesystem::path> files) { kept = std::move(files); });
    for (int i = 0; i < 3000 && !kept; ++i) {
      ModelFixture::settle();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(kept) << "no answer from the recovery";
    return kept.value_or(std::vector<std::filesystem::path>{});
  }
  // The parts of the recording under way.
  std::vector<std::filesystem::path> parts() {
    std::vector<std::filesystem::path> out;
    for (const auto& folder : ModelFixture::files(fakes.paths.recordingScratchFolder()))
      for (const auto& file : ModelFixture::files(folder))
        if (file.filename().string().rfind("Part ", 0) == 0) out.push_back(file);
    return out;
  }

  std::optional<std::string> frameFailure, frameRefusal, soundFailure;
  double soundLateBy = 0, firstFrameAfter = 0;
  bool framesAskFirst = false;
  int framesMade = 0;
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
  ASSERT_FALSE(f.history().entries.empty());
  EXPECT_EQ(f.history().entries.front().path, files.front().string());
  EXPECT_EQ(f.history().entries.front().kind, CaptureKind::recording);
  // Nothing is left in the scratch folders.
  EXPECT_TRUE(ModelFixture::files(f.fakes.paths.recordingScratchFolder()).empty());
}

// The sources are stopped on the saving lane, which may be busy a while: the
// video still ends where the stop was asked, not where the sources stopped.
TEST(RecordingController, ARecordingEndsWhenTheStopIsAskedHoweverLateItsSourcesStop) {
  RecordingFixture f;
  ASSERT_FALSE(f.recorder().start(f.display()));
  f.run(1.0);
  Background::Owner busy;
  Background::run(Background::lane("Recording"), busy, [] { std::this_thread::sleep_for(std::chrono::seconds(1)); },
                  [] {});
  ASSERT_TRUE(f.recorder().firstPicture());
  const double recorded = FrameSource::now() - *f.recorder().firstPicture();
  f.recorder().stop();
  f.waitUntilSaved();
  ASSERT_EQ(f.saved().size(), 1u);
  EXPECT_NEAR(probedNumber(f.saved().front(), "stream=duration", "v"), recorded, 2.0 / 30);
  EXPECT_NEAR(probedNumber(f.saved().front(), "stream=duration", "a"), recorded, 2.0 / 30);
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
  EXPECT_TRUE(ModelFixture::files(f.fakes.paths.recordingScratchFolder()).empty());

  f.fakes.screen.displayList.clear();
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

// Where the desktop asks the person before it shares the screen, the source
// starts at once and its answer comes later: a no ends the start with the
// desktop's sentence and nothing saved; a yes after a while starts the
// recording, and its timer, at its first picture.
TEST(RecordingController, ASourceThatAsksTheDesktopFirstFailsTheStartOnANoAndRecordsFromALateYes) {
  RecordingFixture f;
  f.frameRefusal = "The desktop didn't allow recording the screen.";
  f.firstFrameAfter = 0.2;
  ASSERT_FALSE(f.recorder().start(f.display()));
  f.run(0.5);
  EXPECT_FALSE(f.recorder().isRecording());
  f.waitUntilSaved();
  EXPECT_EQ(f.recorder().lastError(), "The recording couldn't start: The desktop didn't allow recording the screen.");
  EXPECT_TRUE(f.saved().empty());
  EXPECT_TRUE(f.history().entries.empty());
  EXPECT_TRUE(ModelFixture::files(f.fakes.paths.recordingScratchFolder()).empty());

  f.frameRefusal.reset();
  f.firstFrameAfter = 1.0;
  ASSERT_FALSE(f.recorder().start(f.display()));
  // The person takes a while over the desktop's question.
  f.fakes.now = f.fakes.now.adding(10);
  f.run(0.5);
  EXPECT_TRUE(f.recorder().isRecording());
  EXPECT_FALSE(f.recorder().firstPicture());
  f.run(1.2);
  EXPECT_TRUE(f.recorder().firstPicture());
  // The time shown counts from the first picture, as the recording does.
  EXPECT_LT(f.recorder().elapsed(), 2.0);
  f.recorder().stop();
  f.waitUntilSaved();
  EXPECT_FALSE(f.recorder().lastError()) << *f.recorder().lastError();
  auto files = f.saved();
  ASSERT_EQ(files.size(), 1u);
  // From the first picture on: the wait isn't in it.
  auto inspected = std::get<RecordingTrimmer::Inspection>(RecordingTrimmer::inspect(files.front()));
  EXPECT_NEAR(inspected.duration, 0.7, 0.25);
  EXPECT_EQ(probe(files.front(), "stream=codec_type"), "video\naudio\n");
}

// The record command on a desktop that asks the person before it shares its
// screen: the question comes before the countdown, its "no" ends the start
// there, said once, and its "yes" is what the recording then records.
TEST(RecordingController, TheDesktopsQuestionComesBeforeTheCountdownAndItsNoEndsTheStart) {
  RecordingFixture f;
  f.framesAskFirst = true;
  f.change([](CapturePreferences& p) { p.recording.countdownSeconds = 1; });
  f.fakes.surfaces.area = Rect(10, 20, 200, 100);
  RecordingService& recording = f.recording();

  recording.toggleRecording();
  ASSERT_EQ(f.framesMade, 1);
  ASSERT_TRUE(f.frames->shared);
  EXPECT_EQ(f.frames->shared->width, 200);
  EXPECT_EQ(recording.stage().countdown(), nullptr) << "counting down before the desktop answered";
  f.frames->answerShare("The desktop didn't allow recording the screen.");
  f.run(0.2);
  EXPECT_EQ(recording.stage().countdown(), nullptr);
  EXPECT_FALSE(f.recorder().isRecording());
  EXPECT_FALSE(f.state().isPicking());
  EXPECT_EQ(f.recorder().lastError(), "The recording couldn't start: The desktop didn't allow recording the screen.");
  EXPECT_TRUE(f.fakes.alerts.shown.empty()) << "said twice: the recorder's problem is shown by the tray";

  recording.toggleRecording();
  ASSERT_EQ(f.framesMade, 2);
  FakeFrameSource* asked = f.frames;
  EXPECT_EQ(recording.stage().countdown(), nullptr);
  asked->answerShare(std::nullopt);
  ASSERT_NE(recording.stage().countdown(), nullptr);
  EXPECT_EQ(recording.stage().countdown()->value(), 1);
  for (int i = 0; i < 300 && !f.recorder().isRecording(); ++i) f.run(0.01);
  ASSERT_TRUE(f.recorder().isRecording());
  // The share the desktop agreed to is the one recorded.
  EXPECT_EQ(f.framesMade, 2);
  EXPECT_EQ(asked->started, *asked->shared);
  EXPECT_FALSE(f.recorder().lastError());
  f.run(0.4);
  f.recorder().stop();
  f.waitUntilSaved();
  EXPECT_EQ(f.saved().size(), 1u);
}

unsigned modeOf(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(RecordingController, PartsArePrivateAndTheSavedFileTakesTheModeOfTheUsersFiles) {
  RecordingFixture f;
  const mode_t before = ::umask(027);
  ASSERT_FALSE(f.recorder().start(f.display()));
  f.run(0.4);
  ASSERT_EQ(f.parts().size(), 1u);
  EXPECT_EQ(modeOf(f.parts().front()), 0600u);
  f.recorder().stop();
  f.waitUntilSaved();
  ::umask(before);
  ASSERT_EQ(f.saved().size(), 1u);
  EXPECT_EQ(modeOf(f.saved().front()), 0640u);
}

// A part that can't grow (a full disk, here a file-size limit) ends the
// recording as a display that goes would: what is whole is saved, and said.
TEST(RecordingController, APartThatCantBeWrittenEndsTheRecordingAtOnce) {
  RecordingFixture f(nullptr, /*noisyFrames=*/true);
  ASSERT_FALSE(f.recorder().start(f.display()));
  f.run(1.5);
  ASSERT_EQ(f.parts().size(), 1u);
  const auto written = std::filesystem::file_size(f.parts().front());
  ASSERT_GT(written, 0u);

  rlimit usual{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &usual), 0);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tight = usual;
  tight.rlim_cur = written + 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  // Lifted as the recording ends, before anything is joined or saved.
  bool lifted = false;
  QObject::connect(&f.recorder(), &RecordingController::changed, [&] {
    if (!lifted && !f.recorder().isRecording()) {
      ::setrlimit(RLIMIT_FSIZE, &usual);
      lifted = true;
    }
  });
  for (int i = 0; i < 500 && f.recorder().isRecording(); ++i) f.run(0.01);
  if (!lifted) ::setrlimit(RLIMIT_FSIZE, &usual);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(f.recorder().isRecording()) << "the recording ran on with nothing kept";
  f.recorder().stop();
  f.waitUntilSaved();

  ASSERT_TRUE(f.recorder().lastError());
  EXPECT_EQ(*f.recorder().lastError(), "The recording stopped early: Its file couldn't be written (File too large).");
  auto files = f.saved();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(decodesCleanly(files.front()));
  EXPECT_GT(probedNumber(files.front(), "format=duration"), 0.2);
}

// A disk that stops answering mid-recording holds neither the stop nor the
// save: the person is told, and what was written before is saved.
TEST(RecordingController, ADiskThatStopsAnsweringIsToldAndWhatWasWrittenIsSaved) {
  RecordingFixture f;
  auto disk = std::make_shared<StallingDisk>();
  f.writeParts = StallingDisk::writerFor(disk);
  ASSERT_FALSE(f.recorder().start(f.display()));
  // Once the first fragment is whole: the second has begun.
  for (int i = 0; i < 600 && disk->fragments() < 2; ++i) f.run(0.05);
  disk->stall();
  for (int i = 0; i < 600 && !disk->holdsAWrite(); ++i) f.run(0.05);
  ASSERT_TRUE(disk->holdsAWrite());
  f.run(1.5);
  f.recorder().stop();
  f.waitUntilSaved();
  disk->release();

  ASSERT_TRUE(f.recorder().lastError());
  EXPECT_EQ(*f.recorder().lastError(), "The recording couldn't be written: the disk isn't answering.");
  auto files = f.saved();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(decodesCleanly(files.front()));
  EXPECT_GT(probedNumber(files.front(), "format=duration"), 0.5);
}

// A sound server may hand out the first sound a second or more after the
// stream opened. Opened while the area was picked, the sound doesn't hold
// the first picture back, so even a short recording has one; opened only at
// the start, a recording that ends before its first picture says so.
TEST(RecordingController, AShortRecordingWithLateSoundIsSavedWhenPreparedAndToldWhenNot) {
  RecordingFixture f;
  f.soundLateBy = 1.0;
  f.recorder().prepare();
  f.run(0.2);
  ASSERT_FALSE(f.recorder().start(f.display()));
  f.run(0.3);
  f.recorder().stop();
  f.waitUntilSaved();
  EXPECT_FALSE(f.recorder().lastError()) << *f.recorder().lastError();
  ASSERT_EQ(f.saved().size(), 1u);
  EXPECT_TRUE(decodesCleanly(f.saved().front()));

  ASSERT_FALSE(f.recorder().start(f.display()));
  f.run(0.3);
  f.recorder().stop();
  f.waitUntilSaved();
  EXPECT_EQ(f.saved().size(), 1u);
  EXPECT_EQ(f.recorder().lastError(),
            "The recording couldn't be saved. It ended before the first picture of the screen was taken.");
}

TEST(RecordingController, AnUnwritableSaveFolderKeepsTheRecordingAndSaysWhere) {
  RecordingFixture f;
  std::filesystem::create_directories(f.fakes.paths.home);
  std::ofstream(f.fakes.saveFolder()) << "a file where the folder should be";
  ASSERT_FALSE(f.recorder().start(f.display()));
  f.run(0.4);
  ASSERT_TRUE(f.waitForFirstPicture());
  f.recorder().stop();
  f.waitUntilSaved();
  auto kept = ModelFixture::files(f.fakes.paths.unsavedRecordingsFolder());
  ASSERT_EQ(kept.size(), 1u) << f.recorder().lastError().value_or("no error");
  EXPECT_EQ(kept.front().filename(), "Recording 2026-06-12 03.22.47.mp4");
  ASSERT_TRUE(f.recorder().lastError());
  EXPECT_EQ(f.recorder().lastError()->rfind("Couldn't save the recording to " + f.fakes.saveFolder().string() + ": ", 0), 0u);
  EXPECT_NE(f.recorder().lastError()->find(" It's kept in " + kept.front().string() + "."), std::string::npos);
  // Only this user may read what is kept.
  EXPECT_EQ(modeOf(f.fakes.paths.unsavedRecordingsFolder()), 0700u);
  EXPECT_EQ(modeOf(kept.front()), 0600u);
}

TEST(RecordingController, ALeftoverReproSidecarTakesItsName) {
  RecordingFixture f;
  f.change([](CapturePreferences& p) { p.filenamePattern = "Clip"; });
  std::filesystem::create_directories(f.fakes.saveFolder());
  std::ofstream(f.fakes.saveFolder() / "Clip.repro.json") << "{}";
  ASSERT_FALSE(f.recorder().start(f.display()));
  f.run(0.3);
  f.recorder().stop();
  f.waitUntilSaved();
  EXPECT_TRUE(std::filesystem::exists(f.fakes.saveFolder() / "Clip 2.mp4"));
  EXPECT_FALSE(std::filesystem::exists(f.fakes.saveFolder() / "Clip.mp4"));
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

  std::filesystem::path copy = f.fakes.saveFolder() / "Clip.mp4", original = f.fakes.saveFolder() / "Clip original.mp4";
  ASSERT_EQ(f.saved(), (std::vector<std::filesystem::path>{original, copy}));  // sorted by name
  EXPECT_GT(std::filesystem::file_size(original), 500'000u);
  EXPECT_LE(std::filesystem::file_size(copy), 500'000u);
  // How far under the limit the copy lands depends on the encoder's thread
  // count (its rate control learns what a frame cost the later the more
  // frames are under way), so the copy is held to the whole recording: every
  // picture of it, for as long.
  EXPECT_EQ(probe(copy, "stream=codec_name,nb_frames", "v"), "h264|" + probe(original, "stream=nb_frames", "v"));
  EXPECT_TRUE(decodesCleanly(copy));
  EXPECT_NEAR(probedNumber(copy, "format=duration"), probedNumber(original, "format=duration"), 0.1);
  ASSERT_FALSE(f.history().entries.empty());
  EXPECT_EQ(f.history().entries.front().path, copy.string());
  EXPECT_TRUE(ModelFixture::files(f.fakes.paths.recordingScratchFolder()).empty());
}

// A still screen records small; a copy at the limit's rate would be larger,
// so the recording itself is saved, and the note says why.
TEST(RecordingController, ACompressedCopyThatWouldntBeSmallerIsNotSaved) {
  BackgroundCompressor compressor;
  RecordingFixture f(&compressor);
  f.change([](CapturePreferences& p) {
    p.filenamePattern = "Clip";
    p.recording.systemAudio = false;
    p.recording.autoCompress = true;
    p.recording.compressTargetMB = 25;
    p.recording.keepOriginal = true;
  });
  ASSERT_FALSE(f.recorder().start(f.display()));
  f.run(1.0);
  f.recorder().stop();
  for (int i = 0; i < 3000 && f.recorder().isProcessing(); ++i) f.run(0.01);
  ASSERT_FALSE(f.recorder().isProcessing());
  ASSERT_EQ(f.saved(), std::vector<std::filesystem::path>{f.fakes.saveFolder() / "Clip.mp4"});
  ASSERT_TRUE(f.recorder().lastError());
  EXPECT_EQ(f.recorder().lastError()->rfind("A compressed copy wouldn't be smaller than the recording (", 0), 0u)
      << *f.recorder().lastError();
}

// The scratch folder on a small disk of its own that fills mid-recording.
// Mounting needs root.
TEST(RecordingController, AFullDiskEndsThePartAndSavesWhatWasWritten) {
  RecordingFixture f(nullptr, /*noisyFrames=*/true);
  std::filesystem::create_directories(f.fakes.paths.cacheFolder);
  if (::geteuid() != 0 ||
      runProgram("/usr/bin/mount", {"-t", "tmpfs", "-o", "size=16m,mode=0700", "tmpfs", f.fakes.paths.cacheFolder.string()}).status != 0)
    GTEST_SKIP() << "mounting a small disk needs root";
  struct Unmount {
    std::filesystem::path at;
    ~Unmount() { runProgram("/usr/bin/umount", {"-l", at.string()}); }
  } unmount{f.fakes.paths.cacheFolder};

  auto refused = f.recorder().start(f.display());
  ASSERT_FALSE(refused) << refused->message();
  f.run(2.5);
  {
    std::ofstream filler(f.fakes.paths.cacheFolder / "filler", std::ios::binary);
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
  auto folder = f.fakes.paths.recordingScratchFolder() / "8A3F0F5E-2B1C-4D5E-9F00-112233445566";
  std::filesystem::create_directories(folder);
  writeMovie(folder / "Part 1.mp4", 0.5);
  writeMovie(folder / "Part 2.mp4", 0.5);
  std::ofstream(folder / RecordingController::lockName) << "2026-06-01T10:00:00Z";
  auto kept = RecordingFixture::recover(f.recorder());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept.front(), f.fakes.paths.unsavedRecordingsFolder() / "Recording 2026-06-01 10.00.00.mp4");
  EXPECT_NEAR(std::get<RecordingTrimmer::Inspection>(RecordingTrimmer::inspect(kept.front())).duration, 1.0, 0.1);
  EXPECT_FALSE(std::filesystem::exists(folder));
}

// The zone data loads when the zone is read: a start with no killed run's
// folder reads none, one with such a folder names what it keeps in it.
TEST(RecordingController, TheZoneIsReadOnlyForLeftoversFound) {
  RecordingFixture f;
  const int before = f.zoneReads;
  EXPECT_TRUE(RecordingFixture::recover(f.recorder()).empty());
  std::filesystem::create_directories(f.fakes.paths.recordingScratchFolder());
  std::ofstream(f.fakes.paths.recordingScratchFolder() / "stray file") << "not a run's folder";
  EXPECT_TRUE(RecordingFixture::recover(f.recorder()).empty());
  EXPECT_EQ(f.zoneReads, before);

  auto folder = f.fakes.paths.recordingScratchFolder() / "8A3F0F5E-2B1C-4D5E-9F00-112233445577";
  std::filesystem::create_directories(folder);
  writeMovie(folder / "Part 1.mp4", 0.5);
  std::ofstream(folder / RecordingController::lockName) << "2026-06-01T10:00:00Z";
  EXPECT_EQ(RecordingFixture::recover(f.recorder()).size(), 1u);
  EXPECT_GT(f.zoneReads, before);
}

// A run killed mid-write leaves its last part ending inside a sample: the
// kept clip leaves out what the file doesn't hold and ends its picture and
// sound together, so a strict decoder reads it through.
TEST(RecordingController, ARecoveredClipLeavesOutTheSamplesItsFileCutShort) {
  RecordingFixture f;
  const std::vector<int> cuts{60, 700, 5000, 40000};
  for (int cut : cuts) {
    auto folder = f.fakes.paths.recordingScratchFolder() / ("8A3F0F5E-2B1C-4D5E-9F00-" + std::to_string(100000000000 + cut));
    std::filesystem::create_directories(folder);
    writeMovie(folder / "Part 1.mp4", 1.0);
    writeMovie(folder / "Part 2.mp4", 2.5);
    std::filesystem::resize_file(folder / "Part 2.mp4", std::filesystem::file_size(folder / "Part 2.mp4") - cut);
    std::ofstream(folder / RecordingController::lockName) << "2026-06-01T10:00:00Z";
  }
  auto kept = RecordingFixture::recover(f.recorder());
  ASSERT_EQ(kept.size(), cuts.size());
  for (const auto& clip : kept) {
    SCOPED_TRACE(clip.filename().string());
    ProgramRun strict = runProgram("/usr/bin/ffmpeg", {"-v", "error", "-xerror", "-i", clip.string(), "-f", "null", "-"});
    EXPECT_EQ(strict.status, 0) << strict.err;
    EXPECT_TRUE(strict.err.empty()) << strict.err;
    const double video = probedNumber(clip, "stream=duration", "v"), sound = probedNumber(clip, "stream=duration", "a");
    EXPECT_GT(video, 1.5);
    EXPECT_NEAR(sound, video, 0.03);
  }
}

// Hands back a small clip made beforehand as the compressed copy, at once.
class SmallCopyCompressor final : public VideoCompressor {
 public:
  explicit SmallCopyCompressor(std::filesystem::path clip) : clip_(std::move(clip)) {}
  void compress(const std::filesystem::path&, const RecordingPlan::PostProcessing&, const std::filesystem::path& folder,
                const std::string& fileName, std::function<void(double)>, std::function<void(Outcome)> done) override {
    std::filesystem::copy_file(clip_, folder / fileName);
    Result result{folder / fileName, std::int64_t(std::filesystem::file_size(clip_)), true, 320, 240};
    QTimer::singleShot(0, [done, result] { done(result); });
  }

 private:
  std::filesystem::path clip_;
};

// The recording service saving as "Clip" without sound, compressing when
// `compress` into a small clip made beforehand; and the services for a
// controller of a test's own.
struct ClipSaving {
  explicit ClipSaving(bool compress) {
    writeMovie(clip, 0.2, 64, 48);
    f.change([&](CapturePreferences& p) {
      p.filenamePattern = "Clip";
      p.recording.systemAudio = false;
      p.recording.autoCompress = compress;
    });
  }
  RecordingFixture f{nullptr, /*noisyFrames=*/true};
  std::filesystem::path clip = f.fakes.folder.path() / "small.mp4";
  SmallCopyCompressor compressor{clip};
  RecordingController::Services services{f.fakes.makeFrameSource, f.fakes.makeAudioSource, &compressor,
                                         f.fakes.paths.recordingScratchFolder(),
                                         f.fakes.paths.unsavedRecordingsFolder()};
};

// Moving a finished recording may take seconds (another file system, a slow
// disk): the saved file, a compressed copy and a killed run's parts are all
// moved off the GUI thread, whose timer keeps ticking meanwhile.
TEST(RecordingController, SlowMovesLeaveTheGuiThreadFree) {
  struct Case {
    const char* name;
    bool compress;
    bool leftover;
  };
  for (const Case& c : {Case{"saved whole", false, false}, Case{"compressed copy", true, false},
                        Case{"killed run's parts", false, true}}) {
    SCOPED_TRACE(c.name);
    ClipSaving saving(c.compress);
    RecordingFixture& f = saving.f;
    RecordingController::Services& services = saving.services;
    std::atomic<int> moves = 0;
    services.moveFile = [&moves](const std::filesystem::path& from, const std::filesystem::path& to) {
      ++moves;
      std::this_thread::sleep_for(std::chrono::milliseconds(1200));
      return FileMove::withoutReplacing(from, to);
    };
    RecordingController recorder(f.recording(), services);

    std::vector<std::filesystem::path> kept;
    if (c.leftover) {
      auto folder = f.fakes.paths.recordingScratchFolder() / "8A3F0F5E-2B1C-4D5E-9F00-000000000001";
      std::filesystem::create_directories(folder);
      writeMovie(folder / "Part 1.mp4", 0.5);
    } else {
      ASSERT_FALSE(recorder.start(f.display()));
      RecordingFixture::run(0.6);
    }
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longestGap = 0;
    QTimer ticks;
    ticks.setInterval(20);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
      longestGap = std::max(longestGap, clock.elapsed() - last);
      last = clock.elapsed();
    });
    ticks.start();
    if (c.leftover) {
      kept = RecordingFixture::recover(recorder);
    } else {
      recorder.stop();
      for (int i = 0; i < 3000 && recorder.isProcessing(); ++i) {
        ModelFixture::settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ASSERT_FALSE(recorder.isProcessing());
    }
    ticks.stop();
    EXPECT_GE(moves.load(), 1);
    EXPECT_GE(clock.elapsed(), 1200);
    EXPECT_LT(longestGap, 600) << "the GUI thread stood still while a file moved";
    if (c.leftover) {
      EXPECT_EQ(kept.size(), 1u);
    } else {
      EXPECT_FALSE(recorder.lastError()) << *recorder.lastError();
      EXPECT_EQ(f.saved(), std::vector<std::filesystem::path>{f.fakes.saveFolder() / "Clip.mp4"});
    }
  }
}

// A run killed between its mover's two steps leaves the copy named in the
// save folder and the recording still in its scratch folder. The next start
// finishes that move: one file, a History entry for it, nothing kept in
// Unsaved Recordings; it used to keep the recording there a second time. A
// copy that never got its name, or another file under it, leaves the
// recording to be kept as before, and the other file as it was.
TEST(RecordingController, ARunKilledMidMoveEndsInOnePlaceAtTheNextStart) {
  enum class Target { named, unnamed, other };
  struct Case {
    const char* name;
    bool compress;
    Target target;
  };
  for (const Case& c : {Case{"saved whole", false, Target::named}, Case{"compressed copy", true, Target::named},
                        Case{"before the copy had its name", false, Target::unnamed},
                        Case{"another file under its name", false, Target::other}}) {
    SCOPED_TRACE(c.name);
    ClipSaving saving(c.compress);
    RecordingFixture& f = saving.f;
    RecordingController::Services& services = saving.services;
    const std::filesystem::path scratch = f.fakes.paths.recordingScratchFolder();
    const std::filesystem::path crashed = f.fakes.folder.path() / "crashed";
    // The first move into the save folder: what a crash after its copy got
    // its name would leave of the scratch folders, kept aside.
    services.moveFile = [&](const std::filesystem::path& from, const std::filesystem::path& to) {
      if (to.parent_path() == f.fakes.saveFolder() && !std::filesystem::exists(crashed))
        std::filesystem::copy(scratch, crashed, std::filesystem::copy_options::recursive);
      return FileMove::withoutReplacing(from, to);
    };
    {
      RecordingController recorder(f.recording(), services);
      ASSERT_FALSE(recorder.start(f.display()));
      RecordingFixture::run(0.6);
      recorder.stop();
      for (int i = 0; i < 3000 && recorder.isProcessing(); ++i) {
        ModelFixture::settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ASSERT_FALSE(recorder.isProcessing());
    }
    const std::filesystem::path saved = f.fakes.saveFolder() / "Clip.mp4";
    ASSERT_EQ(f.saved(), std::vector<std::filesystem::path>{saved});
    ASSERT_TRUE(std::filesystem::exists(crashed)) << "nothing was moved into the save folder";
    // The crash's state: its scratch folders back, the copy named or not,
    // and no entry in History, which the run would have made after the move.
    f.recording().history().setHistory(CaptureHistory{});
    std::filesystem::remove_all(scratch);
    std::filesystem::rename(crashed, scratch);
    if (c.target == Target::unnamed) std::filesystem::remove(saved);
    if (c.target == Target::other) std::ofstream(saved, std::ios::trunc) << "another file";

    RecordingController next(f.recording(), services);
    const std::vector<std::filesystem::path> kept = RecordingFixture::recover(next);
    ModelFixture::settle();
    EXPECT_TRUE(ModelFixture::files(scratch).empty());
    if (c.target == Target::named) {
      EXPECT_TRUE(kept.empty()) << "kept again in " << kept.front();
      EXPECT_EQ(f.saved(), std::vector<std::filesystem::path>{saved});
      ASSERT_EQ(f.history().entries.size(), 1u);
      EXPECT_EQ(f.history().entries.front().path, saved.string());
      EXPECT_EQ(f.history().entries.front().kind, CaptureKind::recording);
    } else {
      EXPECT_EQ(kept.size(), 1u);
      EXPECT_TRUE(f.history().entries.empty());
      if (c.target == Target::other) {
        std::ifstream in(saved);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "another file");
      }
    }
  }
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
