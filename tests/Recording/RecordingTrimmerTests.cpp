/*
 * Exercises the trimmer on small movies made afresh in a temporary folder, then measures the
 * results with ffmpeg and ffprobe run as separate programs, so a cut isn't judged by the trimmer's
 * own reading. Inspecting and trimming both return a variant; std::get throws when it holds the
 * other alternative, which fails the test. Each trim is checked for what it writes and for what it
 * must leave alone: the source's bytes, a file that already has the name, and the folder around
 * it.
 */
#include <gtest/gtest.h>

#include "Recording/RecordingTrimmer.h"
#include "tests/Recording/MovieSupport.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

using RecordingTrimmer::Inspection;
using RecordingTrimmer::TrimError;

TEST(RecordingTrimmer, InspectsLengthRateAndShownSize) {
  TemporaryFolder folder;
  auto movie = folder.path() / "movie.mp4";
  writeMovie(movie, 1, 320, 240);
  auto plain = std::get<Inspection>(RecordingTrimmer::inspect(movie));
  // Two frames of slack at 30 frames a second, about 0.067 s.
  EXPECT_NEAR(plain.duration, 1.0, 2.0 / 30);
  EXPECT_EQ(plain.frameRate, 30.0);
  EXPECT_EQ(plain.size, (Size{320, 240}));

  // The pictures are copied, still 320 × 240, and only the rotation tag is added, so a size of 240
  // × 320 shows that the tag is applied.
  auto rotated = folder.path() / "rotated.mp4";
  ASSERT_EQ(runProgram("/usr/bin/ffmpeg", {"-v", "error", "-i", movie.string(), "-c", "copy", "-metadata:s:v",
                                           "rotate=90", rotated.string()})
                .status,
            0);
  EXPECT_EQ(std::get<Inspection>(RecordingTrimmer::inspect(rotated)).size, (Size{240, 320}));

  // With the pictures dropped, inspecting still succeeds: there is no frame rate, and the size is
  // zero.
  auto sound = folder.path() / "sound.m4a";
  ASSERT_EQ(runProgram("/usr/bin/ffmpeg", {"-v", "error", "-i", movie.string(), "-vn", "-c", "copy", sound.string()})
                .status,
            0);
  auto soundOnly = std::get<Inspection>(RecordingTrimmer::inspect(sound));
  EXPECT_NEAR(soundOnly.duration, 1.0, 0.1);
  EXPECT_FALSE(soundOnly.frameRate);
  EXPECT_EQ(soundOnly.size, (Size{0, 0}));

  auto text = folder.path() / "notes.txt";
  std::ofstream(text) << "no movie";
  EXPECT_EQ(std::get<TrimError>(RecordingTrimmer::inspect(text)).kind, TrimError::Kind::failed);
}

TEST(RecordingTrimmer, CopiesTheRangeStartingExactlyAtItsStart) {
  TemporaryFolder folder;
  auto movie = folder.path() / "movie.mp4";
  writeMovie(movie, 6);
  std::string before = slurp(movie);
  // The folder "new" doesn't exist yet, so trimming has to make it.
  auto cut = folder.path() / "new" / "movie trimmed.mp4";
  auto result = RecordingTrimmer::trim(movie, 1.5, 4, cut);
  ASSERT_TRUE(std::holds_alternative<RecordingTrimmer::Result>(result)) << std::get<TrimError>(result).message();
  // The flag is true when the streams were copied; the test that must encode again expects false
  // for the same range.
  EXPECT_EQ(std::get<RecordingTrimmer::Result>(result), (RecordingTrimmer::Result{cut, true}));
  EXPECT_EQ(slurp(movie), before);
  // 4 − 1.5 = 2.5 s, give or take one frame; at 30 frames a second that makes the 75 frames
  // counted below.
  EXPECT_NEAR(probedNumber(cut, "stream=duration", "v"), 2.5, 1.0 / 30);
  EXPECT_NEAR(probedNumber(cut, "stream=start_time", "v"), 0, 1e-6);
  // Played from its edit list: 75 frames, from 1.5 s of the source.
  EXPECT_EQ(runProgram("/usr/bin/ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
                                            "stream=nb_read_frames", "-of", "csv=p=0", cut.string()})
                .out,
            "75\n");
  EXPECT_TRUE(decodesCleanly(cut));
}

// Grey frames of 160 × 120 as ffmpeg decodes them, one string per frame.
std::vector<std::string> greyFrames(const std::filesystem::path& movie) {
  std::string raw = runProgram("/usr/bin/ffmpeg", {"-v", "error", "-i", movie.string(), "-vf", "format=gray", "-f",
                                                   "rawvideo", "-"})
                        .out;
  std::vector<std::string> frames;
  // Raw video has no headers, so every 160 × 120 = 19,200 bytes are one frame. A shorter tail is
  // dropped, and a movie of another size would be sliced in the wrong places.
  for (std::size_t at = 0; at + 160 * 120 <= raw.size(); at += 160 * 120) frames.push_back(raw.substr(at, 160 * 120));
  return frames;
}

// Streams an MP4 can't carry as they are (FFV1 pictures, PCM sound) are
// encoded again for the range, which still starts and ends where asked.
TEST(RecordingTrimmer, EncodesAgainWhatACopyCantCarry) {
  TemporaryFolder folder;
  auto source = folder.path() / "source.mkv";
  // Ten frames a second, each a shade brighter than the last.
  ASSERT_EQ(runProgram("/usr/bin/ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                                           "nullsrc=s=160x120:r=10:d=6,geq=lum=N*4:cb=128:cr=128,format=yuv420p",
                                           "-f", "lavfi", "-i", "sine=frequency=440:duration=6", "-c:v", "ffv1",
                                           "-c:a", "pcm_s16le", source.string()})
                .status,
            0);
  std::string before = slurp(source);
  auto cut = folder.path() / "new" / "cut.mp4";
  auto result = RecordingTrimmer::trim(source, 1.5, 4, cut);
  ASSERT_TRUE(std::holds_alternative<RecordingTrimmer::Result>(result)) << std::get<TrimError>(result).message();
  EXPECT_EQ(std::get<RecordingTrimmer::Result>(result), (RecordingTrimmer::Result{cut, false}));
  EXPECT_EQ(slurp(source), before);
  EXPECT_EQ(probe(cut, "stream=codec_name"), "h264\naac\n");
  EXPECT_NEAR(probedNumber(cut, "format=duration"), 2.5, 0.1);
  EXPECT_TRUE(decodesCleanly(cut));
  // Nothing else is left beside it.
  std::vector<std::filesystem::path> beside;
  // The folder was made for this cut, so a working file left behind would show up as a second
  // entry.
  for (const auto& entry : std::filesystem::directory_iterator(cut.parent_path())) beside.push_back(entry.path());
  EXPECT_EQ(beside, std::vector<std::filesystem::path>{cut});

  auto original = greyFrames(source), trimmed = greyFrames(cut);
  // 6 s and 2.5 s at ten frames a second. These stop the test on a wrong count, because the lines
  // below index the frames directly.
  ASSERT_EQ(original.size(), 60u);
  ASSERT_EQ(trimmed.size(), 25u);
  // The first frame is the source's at 1.5 s, the last the one before 4 s;
  // neighbours differ by four shades.
  EXPECT_LT(meanDifference(trimmed.front(), original[15]), 1.5);
  // 1.5 s is frame 15, and 4 s would be frame 40, which the range leaves out, so frame 39 is last.
  // A limit of 1.5 shades is under half the step of four, so a cut one frame off fails.
  EXPECT_LT(meanDifference(trimmed.back(), original[39]), 1.5);

  // A start past the end leaves nothing to save.
  auto late = folder.path() / "late.mp4";
  // 7 to 8 is a proper range in itself; it is empty only because the source ends at 6 s.
  EXPECT_EQ(std::get<TrimError>(RecordingTrimmer::trim(source, 7, 8, late)).kind, TrimError::Kind::emptyRange);
  EXPECT_FALSE(std::filesystem::exists(late));
}

TEST(RecordingTrimmer, RefusesBadRangesTakenNamesAndNonMoviesWritingNothing) {
  TemporaryFolder folder;
  auto movie = folder.path() / "movie.mp4";
  writeMovie(movie, 1, 64, 64, false);
  auto cut = folder.path() / "cut.mp4";
  struct Case {
    double start, end;
    TrimError::Kind kind;
  };
  // Equal ends, swapped ends, a negative start and NaN. Every ordering comparison with NaN is
  // false, so a check that only asks whether the start is at or past the end would let it through.
  for (Case c : {Case{1, 1, TrimError::Kind::emptyRange}, Case{2, 1, TrimError::Kind::emptyRange},
                 Case{-0.5, 1, TrimError::Kind::emptyRange}, Case{NAN, 1, TrimError::Kind::emptyRange}}) {
    auto result = RecordingTrimmer::trim(movie, c.start, c.end, cut);
    ASSERT_TRUE(std::holds_alternative<TrimError>(result));
    EXPECT_EQ(std::get<TrimError>(result).kind, c.kind) << c.start << " " << c.end;
    EXPECT_FALSE(std::filesystem::exists(cut));
  }
  EXPECT_EQ(std::get<TrimError>(RecordingTrimmer::trim(movie, 1, 0.5, cut)).message(),
            "There is nothing left to save between the two handles.");

  // A taken name is refused before the range is even looked at.
  std::ofstream(cut) << "taken";
  // The range 1 to 1 is empty too, so the kind of error shows which check comes first.
  EXPECT_EQ(std::get<TrimError>(RecordingTrimmer::trim(movie, 1, 1, cut)).kind, TrimError::Kind::destinationExists);
  EXPECT_EQ(slurp(cut), "taken");
  // Frees the name, or the next trim would be refused for that instead of for its source.
  std::filesystem::remove(cut);

  auto text = folder.path() / "notes.mp4";
  std::ofstream(text) << "no movie";
  EXPECT_EQ(std::get<TrimError>(RecordingTrimmer::trim(text, 0, 1, cut)).kind, TrimError::Kind::failed);
  EXPECT_FALSE(std::filesystem::exists(cut));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "cut.mp4.part"));
}

}  // namespace
}  // namespace pictrove
