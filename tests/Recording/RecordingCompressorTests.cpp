/*
 * Checks how recording choices turn into engine settings, and what compressing and exporting a
 * real clip give back. The settings and fraction tests are plain calculations without files. The
 * fixture's tests run the engine on a short clip made by ffmpeg, and each outcome holds either a
 * Result or an EngineFailure, so the kind is asserted before the contents are read.
 */
#include <gtest/gtest.h>

#include <stop_token>

#include "Recording/RecordingCompressor.h"
#include "tests/Support/ProgramRun.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// Covers both ways to get settings: from a plan, which brings its own size limit, codec and sound
// choice, and from a preset alone.
TEST(RecordingCompressor, BuildsTheEngineSettings) {
  RecordingPlan::PostProcessing post;
  post.compress = true;
  post.targetBytes = 25000000;
  post.codec = RecordingPreferences::Codec::hevc;
  post.keepSound = false;
  post.videoPreset = VideoPreset::hd720at30;
  engine::CompressionSettings fromPlan = RecordingCompressor::settings(post);
  // The limit becomes a maximum size, the first false is keepSound, and hd720at30 supplies the
  // last two values, 30 pictures a second and a short edge of 720.
  EXPECT_EQ(fromPlan, (engine::CompressionSettings{engine::SizeGoal::maximum(25000000), engine::VideoCodec::hevc,
                                                    false, false, false, 30.0, 720}));

  // An empty frame rate or short edge means the settings carry no such value, as for the original
  // preset.
  struct Case {
    VideoPreset preset;
    std::optional<double> frameRate;
    std::optional<std::int64_t> shortEdge;
  };
  const Case cases[] = {{VideoPreset::hd720at30, 30, 720},
                        {VideoPreset::hd1080at30, 30, 1080},
                        {VideoPreset::hd1080at60, 60, 1080},
                        {VideoPreset::original, std::nullopt, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.preset));
    engine::CompressionSettings s = RecordingCompressor::settings(c.preset);
    // A preset alone has no byte limit, so the goal is a quality; the codec is H.264 and sound is
    // kept.
    EXPECT_EQ(s, (engine::CompressionSettings{engine::SizeGoal::quality(engine::QualityMode::better),
                                               engine::VideoCodec::h264, true, false, false, c.frameRate,
                                               c.shortEdge}));
  }
}

// Values outside 0 to 1 land on the nearer end, so -0.2 gives 0 and 1.3 gives 1, while 0.25 passes
// unchanged.
TEST(RecordingCompressor, ClampsTheEnginesFraction) {
  EXPECT_EQ(RecordingCompressor::clampedFraction(-0.2), 0);
  EXPECT_EQ(RecordingCompressor::clampedFraction(1.3), 1);
  EXPECT_EQ(RecordingCompressor::clampedFraction(0.25), 0.25);
}

// Makes a fresh clip for each test: 2 s of a 320 × 240 test pattern at 30 pictures a second,
// without sound. If ffmpeg fails, the assertion in SetUp keeps the test body from running.
class RecordingCompressorMedia : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgramRun made = runProgram("/usr/bin/ffmpeg", {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                                     "testsrc2=s=320x240:r=30", "-t", "2", "-c:v", "libx264",
                                                     (folder_.path() / "clip.mp4").string()});
    ASSERT_EQ(made.status, 0) << made.err;
  }
  TemporaryFolder folder_;
};

TEST_F(RecordingCompressorMedia, LimitsAndPresetsReportWhetherTheyFit) {
  // Starts outside the valid range, so ending at 1 proves that progress was reported at all.
  double last = -1;
  bool ordered = true;
  auto limited = RecordingCompressor::compress(folder_.path() / "clip.mp4", 10000000, folder_.path() / "out",
                                               "limited.mp4", [&](double f) {
                                                 // Stays false once any reported fraction has left 0
                                                 // to 1, even if later ones are fine.
                                                 ordered = ordered && f >= 0 && f <= 1;
                                                 last = f;
                                               });
  ASSERT_TRUE(std::holds_alternative<RecordingCompressor::Result>(limited));
  const auto& result = std::get<RecordingCompressor::Result>(limited);
  EXPECT_EQ(result.url, folder_.path() / "out" / "limited.mp4");
  // The reported size has to match the finished file on disk, not an estimate.
  EXPECT_EQ(result.bytes, std::int64_t(fs::file_size(result.url)));
  EXPECT_TRUE(result.metLimit);
  EXPECT_EQ(result.width, 320);
  EXPECT_EQ(result.height, 240);
  EXPECT_TRUE(ordered);
  EXPECT_EQ(last, 1);

  auto exported = RecordingCompressor::exportMovie(folder_.path() / "clip.mp4", VideoPreset::hd720at30,
                                                   folder_.path() / "out", "export.mp4", {});
  ASSERT_TRUE(std::holds_alternative<RecordingCompressor::Result>(exported));
  // An export sets no byte limit, and that counts as having met it.
  EXPECT_TRUE(std::get<RecordingCompressor::Result>(exported).metLimit);
}

TEST_F(RecordingCompressorMedia, AStoppedCallWritesNothing) {
  std::stop_source stop;
  // Requested before the call, so the outcome doesn't depend on how fast the engine works.
  stop.request_stop();
  auto outcome = RecordingCompressor::compress(folder_.path() / "clip.mp4", 10000000, folder_.path() / "out",
                                               "never.mp4", {}, stop.get_token());
  ASSERT_TRUE(std::holds_alternative<engine::EngineFailure>(outcome));
  EXPECT_TRUE(std::get<engine::EngineFailure>(outcome).isCancelled());
  // Even the output folder must be missing: a stopped call may not create it and leave it empty.
  EXPECT_FALSE(fs::exists(folder_.path() / "out"));
}

TEST_F(RecordingCompressorMedia, PassesTheEnginesErrorsOn) {
  // The name says movie but the content is text, so the failure has to come from reading the file.
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // engine opens it.
  std::ofstream(folder_.path() / "notes.mp4") << "text";
  auto outcome =
      RecordingCompressor::compress(folder_.path() / "notes.mp4", 10000000, folder_.path() / "out", "x.mp4", {});
  ASSERT_TRUE(std::holds_alternative<engine::EngineFailure>(outcome));
  EXPECT_EQ(std::get<engine::EngineFailure>(outcome).message(),
            "This file can't be read as a video. Try exporting it again from the app that made it.");
}

}  // namespace
}  // namespace pictrove
