#include <gtest/gtest.h>

#include "Recording/RecordingSegments.h"
#include "tests/Recording/MovieSupport.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

using RecordingSegments::JoinError;

TEST(RecordingSegments, JoinsPartsEndToEndIndexFirst) {
  TemporaryFolder folder;
  std::vector<std::filesystem::path> parts;
  for (double seconds : {1.0, 2.0, 1.5}) {
    parts.push_back(folder.path() / ("Part " + std::to_string(parts.size() + 1) + ".mp4"));
    writeMovie(parts.back(), seconds);
  }
  auto joined = folder.path() / "Recording.mp4";
  ASSERT_FALSE(RecordingSegments::join(parts, joined));
  EXPECT_NEAR(probedNumber(joined, "stream=duration", "v"), 4.5, 1.0 / 30);
  EXPECT_NEAR(probedNumber(joined, "stream=duration", "a"), 4.5, 2.0 / 30);
  // The second part starts at 1 s, the third at 3 s: within a part the
  // pictures follow each other, and where a part ends its picture stays at
  // most as long as its sound runs on (one AAC frame, 1024 samples).
  auto times = pictureTimes(joined);
  ASSERT_EQ(times.size(), 135u);
  for (std::size_t i = 1; i < times.size(); ++i) {
    if (i == 30 || i == 90) EXPECT_NEAR(times[i] - times[i - 1], 1.0 / 30 + 512.0 / 48000, 512.0 / 48000 + 0.002) << i;
    else EXPECT_NEAR(times[i] - times[i - 1], 1.0 / 30, 0.002) << i;
  }
  EXPECT_TRUE(decodesCleanly(joined));
  // Index first: the movie box comes before the media data.
  std::string head = slurp(joined).substr(0, 64 * 1024);
  ASSERT_NE(head.find("moov"), std::string::npos);
  EXPECT_LT(head.find("moov"), head.find("mdat"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "Recording.mp4.part"));
}

// Every pause starts a part. Each part's sound runs a little past its last
// picture (whole AAC frames); the next part's picture and sound both start
// after that, so the sound never drifts from the pictures.
TEST(RecordingSegments, TwentyOnePartsKeepTheirSoundWithTheirPictures) {
  TemporaryFolder folder;
  std::vector<std::filesystem::path> parts;
  for (int i = 0; i < 21; ++i) {
    parts.push_back(folder.path() / ("Part " + std::to_string(i + 1) + ".mp4"));
    writeMovie(parts.back(), 0.4, 64, 48);
  }
  auto joined = folder.path() / "Recording.mp4";
  ASSERT_FALSE(RecordingSegments::join(parts, joined));
  const double video = probedNumber(joined, "stream=duration", "v"), sound = probedNumber(joined, "stream=duration", "a");
  EXPECT_NEAR(video, 21 * 0.4, 21 * 1024.0 / 48000);
  EXPECT_NEAR(sound, video, 1024.0 / 48000) << "the sound drifted from the pictures over 21 parts";
  // The last part's sound starts with its first picture.
  const double lastPart = pictureTimes(joined)[20 * 12];
  std::string soundTimes = runProgram("/usr/bin/ffprobe", {"-v", "error", "-select_streams", "a", "-show_entries",
                                                            "packet=pts_time", "-of", "csv=p=0", joined.string()})
                               .out;
  double nearest = 1e9;
  for (std::size_t at = 0; at < soundTimes.size();) {
    std::size_t end = soundTimes.find('\n', at);
    if (end == std::string::npos) end = soundTimes.size();
    if (end > at) nearest = std::min(nearest, std::abs(std::atof(soundTimes.substr(at, end - at).c_str()) - lastPart));
    at = end + 1;
  }
  EXPECT_LT(nearest, 0.001);
  EXPECT_TRUE(decodesCleanly(joined));
}

TEST(RecordingSegments, OnePartBecomesAnOrdinaryFile) {
  TemporaryFolder folder;
  auto part = folder.path() / "Part 1.mp4";
  writeMovie(part, 1);
  auto joined = folder.path() / "Recording.mp4";
  ASSERT_FALSE(RecordingSegments::join({part}, joined));
  std::string whole = slurp(joined);
  EXPECT_EQ(whole.find("moof"), std::string::npos);
  EXPECT_NEAR(probedNumber(joined, "format=duration"), 1.0, 2.0 / 30);
}

TEST(RecordingSegments, FailuresLeaveNothingAtTheDestination) {
  TemporaryFolder folder;
  auto joined = folder.path() / "Recording.mp4";
  auto notAMovie = folder.path() / "notes.mp4";
  std::ofstream(notAMovie) << "not a movie at all";
  auto good = folder.path() / "Part 1.mp4";
  writeMovie(good, 1, 320, 240);
  auto other = folder.path() / "Part 2.mp4";
  writeMovie(other, 1, 160, 120);

  EXPECT_EQ(RecordingSegments::join({}, joined), (JoinError{JoinError::Kind::noParts, {}}));
  EXPECT_EQ(RecordingSegments::join({}, joined)->message(), "There was nothing recorded to join.");
  auto unreadable = RecordingSegments::join({good, notAMovie}, joined);
  ASSERT_TRUE(unreadable);
  EXPECT_EQ(unreadable->kind, JoinError::Kind::failed);
  EXPECT_NE(unreadable->message().find("notes.mp4"), std::string::npos);
  EXPECT_EQ(RecordingSegments::join({good, other}, joined), (JoinError{JoinError::Kind::exportUnavailable, {}}));
  std::ofstream(joined) << "taken";
  EXPECT_TRUE(RecordingSegments::join({good}, joined));
  EXPECT_EQ(slurp(joined), "taken");
  std::filesystem::remove(joined);
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    EXPECT_NE(entry.path().filename().string().find("Recording"), 0u) << entry.path();
}

TEST(RecordingSegments, HasPicturesOnlyWithAFrame) {
  TemporaryFolder folder;
  auto movie = folder.path() / "Part 1.mp4";
  writeMovie(movie, 0.2, 64, 64, false);
  auto empty = folder.path() / "Part 2.mp4";
  std::ofstream(empty) << "";
  EXPECT_TRUE(RecordingSegments::hasPictures(movie));
  EXPECT_FALSE(RecordingSegments::hasPictures(empty));
  EXPECT_FALSE(RecordingSegments::hasPictures(folder.path() / "missing.mp4"));
}

}  // namespace
}  // namespace pictrove
