/*
 * Makes trimmed copies, GIFs and MP4 exports from a small recording and checks their names,
 * contents and what is left in the folder. Each call returns an outcome holding either Written,
 * with the new file's place and size, or Failure, with a message and whether it was stopped. New
 * files land beside the recording and step to the next free name, while MP4 exports also use a
 * scratch folder that must be empty afterwards.
 */
#include <fstream>
#include <stop_token>

#include <gtest/gtest.h>

#include "Recording/RecordingOutputs.h"
#include "tests/Recording/MovieSupport.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

using RecordingOutputs::Failure;
using RecordingOutputs::Written;

// The picture ffmpeg shows at `seconds`, grey, 160 × 120.
std::string greyPicture(const std::filesystem::path& movie, double seconds) {
  // Seeks, decodes one picture and sends its raw bytes to standard output. The fixed size makes
  // each result 160 × 120 = 19200 bytes, so two pictures can be compared byte by byte.
  return runProgram("/usr/bin/ffmpeg", {"-v", "error", "-ss", std::to_string(seconds), "-i", movie.string(),
                                        "-frames:v", "1", "-vf", "scale=160:120,format=gray", "-f", "rawvideo", "-"})
      .out;
}

// Directory order is unspecified, so the names are sorted to compare with a fixed list. Folders
// are listed too.
std::vector<std::string> filesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(RecordingOutputs, TrimmedCopiesTakeTheNextNameAndStartOnTheRangesPicture) {
  TemporaryFolder folder;
  auto movie = folder.path() / "Demo.mp4";
  writeMovie(movie, 4);
  // Kept to show at the end that trimming left the recording itself byte for byte the same.
  std::string before = slurp(movie);

  auto first = RecordingOutputs::trimmed(movie, 1.2, 3.0);
  // The message is only evaluated when the check fails, so asking for the Failure here doesn't
  // throw on success.
  ASSERT_TRUE(std::holds_alternative<Written>(first)) << std::get<Failure>(first).message;
  const Written& cut = std::get<Written>(first);
  EXPECT_EQ(cut.url, folder.path() / "Demo trimmed.mp4");
  EXPECT_EQ(cut.width, 320);
  EXPECT_EQ(cut.height, 240);
  EXPECT_EQ(cut.bytes, static_cast<std::int64_t>(std::filesystem::file_size(cut.url)));
  EXPECT_NEAR(probedNumber(cut.url, "format=duration"), 1.8, 1.0 / 30);
  // 1.2 s is picture 36 at 30 a second. A copy that began at an earlier key frame would show a
  // different picture; the small allowance is for encoding it again.
  EXPECT_LT(meanDifference(greyPicture(cut.url, 0), greyPicture(movie, 1.2)), 2.0);
  EXPECT_TRUE(decodesCleanly(cut.url));

  auto second = RecordingOutputs::trimmed(movie, 0, 2);
  ASSERT_TRUE(std::holds_alternative<Written>(second)) << std::get<Failure>(second).message;
  EXPECT_EQ(std::get<Written>(second).url, folder.path() / "Demo trimmed 2.mp4");
  EXPECT_EQ(slurp(movie), before);
  // A space sorts before a full stop, which puts "Demo trimmed 2.mp4" first. The full list also
  // shows that no temporary file stayed behind.
  EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"Demo trimmed 2.mp4", "Demo trimmed.mp4", "Demo.mp4"}));
}

TEST(RecordingOutputs, GIFsTakeTheNextNameBesideTheRecording) {
  TemporaryFolder folder;
  auto movie = folder.path() / "Demo.mp4";
  writeMovie(movie, 0.5, 320, 240, false);
  // The same call twice: the second finds the first name taken and moves on to 2.
  for (std::string expected : {"Demo medium.gif", "Demo medium 2.gif"}) {
    auto outcome = RecordingOutputs::gif(movie, GIFPreset::medium, nullptr);
    ASSERT_TRUE(std::holds_alternative<Written>(outcome)) << std::get<Failure>(outcome).message;
    EXPECT_EQ(std::get<Written>(outcome).url, folder.path() / expected);
    EXPECT_EQ(std::get<Written>(outcome).width, 320);
  }
}

TEST(RecordingOutputs, AnMP4ExportIsNamedByItsPresetAndAStopLeavesNothing) {
  TemporaryFolder folder;
  auto movie = folder.path() / "Demo.mp4";
  writeMovie(movie, 1);
  auto scratch = folder.path() / "scratch";
  auto outcome = RecordingOutputs::mp4(movie, VideoPreset::hd720at30, scratch, nullptr);
  ASSERT_TRUE(std::holds_alternative<Written>(outcome)) << std::get<Failure>(outcome).message;
  EXPECT_EQ(std::get<Written>(outcome).url, folder.path() / "Demo 720p30.mp4");
  EXPECT_TRUE(decodesCleanly(std::get<Written>(outcome).url));
  // The test never creates scratch, and is_empty throws for a missing path, so this also shows
  // that the export made the folder.
  EXPECT_TRUE(std::filesystem::is_empty(scratch));

  std::stop_source stop;
  stop.request_stop();
  auto stopped = RecordingOutputs::mp4(movie, VideoPreset::original, scratch, nullptr, stop.get_token());
  ASSERT_TRUE(std::holds_alternative<Failure>(stopped));
  // Tells a stop from a real failure, which the test below expects to have this flag false.
  EXPECT_TRUE(std::get<Failure>(stopped).stopped);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "Demo full size.mp4"));
  EXPECT_TRUE(std::filesystem::is_empty(scratch));
}

TEST(RecordingOutputs, ANonMovieWritesNothing) {
  TemporaryFolder folder;
  auto text = folder.path() / "Notes.mp4";
  std::ofstream(text) << "no movie at all";
  auto scratch = folder.path() / "scratch";
  // All three calls are made while the list is built, before the first outcome is checked.
  for (const RecordingOutputs::Outcome& outcome :
       {RecordingOutputs::trimmed(text, 0.5, 1), RecordingOutputs::gif(text, GIFPreset::small, nullptr),
        RecordingOutputs::mp4(text, VideoPreset::original, scratch, nullptr)}) {
    ASSERT_TRUE(std::holds_alternative<Failure>(outcome));
    EXPECT_FALSE(std::get<Failure>(outcome).message.empty());
    EXPECT_FALSE(std::get<Failure>(outcome).stopped);
  }
  // The scratch folder stays, empty, even though the export failed; nothing else may appear beside
  // the text file.
  EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"Notes.mp4", "scratch"}));
  EXPECT_TRUE(std::filesystem::is_empty(scratch));
}

}  // namespace
}  // namespace pictrove
