/*
 * Encodes made-up pictures and sound into a temporary folder, then reads the finished file back
 * with ffprobe and the movie helpers to check what really landed in it. Some tests go through
 * writeMovie; the others drive PartWriter themselves. For those the order is fixed: open gives
 * either a writer or a reason as text, pictures and samples go in with their times in seconds, and
 * finish must succeed before the file is read. The exception is the killed writer, whose file is
 * read while another process is still writing it.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "Recording/RecordingSegments.h"
#include "tests/Recording/MovieSupport.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

// Yuv420p keeps one colour sample for each 2 × 2 block of pixels, so both sides must be even: 301
// × 201 has to come out as 300 × 200.
TEST(PartWriter, OddAreaBecomesEvenYuv420WithTheAskedRateLengthAndSound) {
  TemporaryFolder folder;
  auto file = folder.path() / "Part 1.mp4";
  writeMovie(file, 2, 301, 201);
  // ffprobe prints fields in its own order, not the order asked for, so pix_fmt comes after the
  // size here.
  EXPECT_EQ(probe(file, "stream=codec_name,pix_fmt,width,height,r_frame_rate", "v"),
            "h264|300|200|yuv420p|30/1\n");
  EXPECT_NEAR(probedNumber(file, "stream=duration", "v"), 2.0, 1.0 / 30);
  EXPECT_NEAR(probedNumber(file, "stream=duration", "a"), 2.0, 2.0 / 30);
  EXPECT_EQ(probe(file, "stream=codec_name,sample_rate,channels", "a"), "aac|48000|2\n");
  // A silent track would pass the duration and codec checks above; only the peak shows that sound
  // got in.
  EXPECT_GT(peakVolume(file), 0.1);
  EXPECT_TRUE(decodesCleanly(file));
  // Evenly spaced frames: no gap anywhere.
  auto times = pictureTimes(file);
  ASSERT_EQ(times.size(), 60u);
  // A single lost picture would double a gap from 33 ms to 67 ms, far outside the 2 ms allowed.
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], 1.0 / 30, 0.002);
}

// Pictures with gaps between them (a stall, one just before the key frame
// at 2 s, then every other tick), handed in much faster than the encoder
// takes them (at 8 frames a second it holds only 8): each is kept, at its
// time.
TEST(PartWriter, KeepsEveryPictureHandedInAtItsTime) {
  // At 8 ticks a second, 2 s is tick 16, so leaving out 15 and 16 puts a gap right where the key
  // frame is due. In all this makes 3 + 9 + 27 + 50 = 89 pictures.
  std::vector<int> ticks{0, 1, 2};
  for (int t = 6; t < 15; ++t) ticks.push_back(t);
  for (int t = 17; t < 70; t += 2) ticks.push_back(t);
  for (int t = 70; t < 120; ++t) ticks.push_back(t);
  TemporaryFolder folder;
  auto file = folder.path() / "Part 1.mp4";
  auto opened = PartWriter::open(file, {320, 240, 8, PartWriter::Codec::h264, false});
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<PartWriter>>(opened));
  auto& writer = *std::get<std::unique_ptr<PartWriter>>(opened);
  // Noise, which is slow to encode.
  std::vector<std::uint8_t> pixels(320 * 240 * 4);
  std::uint64_t seed = 1;
  for (int tick : ticks) {
    // The top byte is used because the low bits of such a generator repeat after a short while.
    // The seed runs on from picture to picture, so no picture resembles the one before, and
    // starting at 1 gives the same noise on each run.
    for (auto& p : pixels) p = static_cast<std::uint8_t>((seed = seed * 6364136223846793005ull + 1) >> 56);
    writer.addFrame(pixels.data(), 320 * 4, 320, 240, tick / 8.0);
  }
  ASSERT_FALSE(writer.finish());
  EXPECT_TRUE(decodesCleanly(file));
  std::vector<double> kept = pictureTimes(file);
  // Must stop the test on a mismatch, since the loop below indexes both lists by the same
  // position.
  ASSERT_EQ(kept.size(), ticks.size());
  for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(kept[i], ticks[i] / 8.0, 1e-3) << i;
}

TEST(PartWriter, SoundPlaysAtTheTimeItWasTaken) {
  // A tone from before the part began is left out; one from a second in
  // starts a second in, not later by the encoder's priming.
  TemporaryFolder folder;
  auto file = folder.path() / "Part 1.mp4";
  auto opened = PartWriter::open(file, {64, 64, 30, PartWriter::Codec::h264, true});
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<PartWriter>>(opened));
  auto& writer = *std::get<std::unique_ptr<PartWriter>>(opened);
  std::vector<std::uint8_t> pixels(64 * 64 * 4);
  // 1600 samples at 48000 a second last 1/30 s, exactly one picture; the factor 2 is for
  // interleaved left and right.
  std::vector<float> tone(1600 * 2), silence(1600 * 2, 0.0f);
  for (int k = 0; k < 1600; ++k)
    tone[2 * k] = tone[2 * k + 1] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440 * k / 48000.0));
  // Nine blocks of tone, from -0.3 s up to the first picture at 0. If they were kept, sound would
  // be found near 0 instead of at 1 s.
  for (int i = -9; i < 0; ++i) writer.addSamples(tone.data(), 1600, i / 30.0);
  for (int i = 0; i < 45; ++i) {
    pixels.assign(pixels.size(), static_cast<std::uint8_t>(i * 5));
    writer.addFrame(pixels.data(), 64 * 4, 64, 64, i / 30.0);
    // Block 30 is the first with the tone, and 30 / 30.0 puts it at exactly 1 s.
    writer.addSamples(i < 30 ? silence.data() : tone.data(), 1600, i / 30.0);
  }
  ASSERT_FALSE(writer.finish());
  // One AAC frame of priming is 1024 / 48000, about 21 ms, so a tolerance of 10 ms catches a delay
  // that wasn't made up for.
  EXPECT_NEAR(soundStarts(file), 1.0, 0.01);
}

TEST(PartWriter, WritesHevcWhenAskedAndTheEncoderIsThere) {
  if (!PartWriter::hasEncoder(PartWriter::Codec::hevc)) GTEST_SKIP() << "no libx265 in this libavcodec";
  TemporaryFolder folder;
  auto file = folder.path() / "Part 1.mp4";
  writeMovie(file, 1, 320, 240, false, PartWriter::Codec::hevc);
  // With the hvc1 tag the parameter sets sit in the file's header, which is the form Apple's
  // players accept.
  EXPECT_EQ(probe(file, "stream=codec_name,codec_tag_string,pix_fmt", "v"), "hevc|hvc1|yuv420p\n");
  EXPECT_EQ(probe(file, "stream=codec_type"), "video\n");
}

TEST(PartWriter, KeyFrameAtLeastEveryTwoSeconds) {
  TemporaryFolder folder;
  auto file = folder.path() / "Part 1.mp4";
  writeMovie(file, 5, 64, 64, false);
  std::string out = runProgram("/usr/bin/ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries",
                                                    "packet=pts_time,flags", "-of", "csv=p=0", file.string()})
                        .out;
  // -100 stands for no key frame seen yet, so the first one only sets the starting point and isn't
  // measured as a gap.
  double lastKey = -100, longest = 0;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // Each line looks like "1.966667,K__": atof stops at the comma, and a K right after it marks a
    // key frame.
    double time = std::atof(line.c_str());
    if (line.find(",K") != std::string::npos) {
      if (lastKey > -100) longest = std::max(longest, time - lastKey);
      lastKey = time;
    }
  }
  // Without a second key frame longest would stay 0 and pass the limit below, so this requires at
  // least one measured gap.
  EXPECT_GT(longest, 0);
  EXPECT_LE(longest, 2.0 + 1e-6);
}

TEST(PartWriter, RefusesAnExistingFileAndLeavesItAlone) {
  TemporaryFolder folder;
  auto file = folder.path() / "Part 1.mp4";
  std::ofstream(file) << "mine";
  auto opened = PartWriter::open(file, {64, 64, 30, PartWriter::Codec::h264, false});
  ASSERT_TRUE(std::holds_alternative<std::string>(opened));
  EXPECT_EQ(slurp(file), "mine");
}

TEST(PartWriter, AKilledWriterLeavesAPartThatDecodesToItsEnd) {
  TemporaryFolder folder;
  auto file = folder.path() / "Part 1.mp4";
  // The writer is opened after the fork, in the child, because threads started before a fork don't
  // exist in the child.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto opened = PartWriter::open(file, {160, 120, 30, PartWriter::Codec::h264, true});
    auto& writer = *std::get<std::unique_ptr<PartWriter>>(opened);
    std::vector<std::uint8_t> pixels(160 * 120 * 4);
    std::vector<float> silence(1600 * 2, 0.1f);
    // Never ends by itself, so the child can't fall through into the parent's checks; only the
    // kill below stops it.
    for (int i = 0;; ++i) {
      pixels.assign(pixels.size(), static_cast<std::uint8_t>(i));
      writer.addFrame(pixels.data(), 160 * 4, 160, 120, i / 30.0);
      writer.addSamples(silence.data(), 1600, i / 30.0);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Killed once a second of pictures is written, however long a busy machine takes.
  for (int waited = 0; waited < 300; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (RecordingSegments::hasPictures(file) && pictureTimes(file).size() >= 30) break;
  }
  // SIGKILL can't be caught, so finish never runs and the file holds just what had been written by
  // then. Waiting for the child makes sure nothing changes the file during the checks.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(RecordingSegments::hasPictures(file));
  EXPECT_TRUE(decodesCleanly(file));
  EXPECT_GE(pictureTimes(file).size(), 30u);
}

}  // namespace
}  // namespace pictrove
