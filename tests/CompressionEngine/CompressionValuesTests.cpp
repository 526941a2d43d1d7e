/*
 * Tests the small values that the rest of the engine passes around: trim ranges, source details,
 * error sentences, and the texts of codecs and quality modes. They share no state, so each test
 * stands alone. A trim range is first fitted to a duration, and a source can then be cut to it,
 * with its file size scaled to match.
 */
#include <gtest/gtest.h>

#include "Core/Base/Json.h"
#include "CompressionEngine/Core/QualityMode.h"
#include "CompressionEngine/Core/VideoCodec.h"
#include "CompressionEngine/Core/VideoSourceInfo.h"
#include "CompressionEngine/Media/MediaError.h"

namespace pictrove::engine {
namespace {

TEST(TrimRange, ClampsIntoTheSource) {
  struct Case {
    TrimRange range;
    double duration;
    TrimRange expected;
  };
  // A range is kept at least 1 s long where the source allows. {9.8, 12} in 10 s first ends at 10,
  // and as only 0.2 s is left the start moves back to 9. {2, 2.3} has room after it, so its end
  // moves instead. A source under 1 s is taken whole, and a negative duration gives an empty
  // range.
  const Case cases[] = {
      {{9.8, 12}, 10, {9, 10}}, {{-3, 0.5}, 10, {0, 1}},  {{2, 2.3}, 10, {2, 3}},
      {{4, 8}, 0.4, {0, 0.4}},  {{4, 8}, -2, {0, 0}},    {{28.5, 40}, 30, {28.5, 30}},
      {{29.7, 29.9}, 30, {29, 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range.start);
    TrimRange got = c.range.clamped(c.duration);
    EXPECT_DOUBLE_EQ(got.start, c.expected.start);
    EXPECT_DOUBLE_EQ(got.end, c.expected.end);
  }
  // Up to 0.05 s missing at either end still counts as the whole.
  EXPECT_TRUE((TrimRange{0.05, 9.95}).coversWhole(10));
  EXPECT_FALSE((TrimRange{0.06, 10}).coversWhole(10));
  EXPECT_EQ((TrimRange{5, 3}).length(), 0);
}

TEST(VideoSourceInfo, TrimScalesTheFileSize) {
  VideoSourceInfo source;
  source.duration = 10;
  source.width = 1080;
  source.height = 1920;
  source.fileBytes = 10000000;
  // 2.5 s of 10 s is a quarter, so 10000000 bytes become 2500000. This assumes the bytes are
  // spread evenly over time.
  VideoSourceInfo part = source.trimmed(TrimRange{2, 4.5});
  EXPECT_DOUBLE_EQ(part.duration, 2.5);
  EXPECT_EQ(part.fileBytes, 2500000);
  EXPECT_EQ(source.trimmed(TrimRange{0, 10}), source);
  EXPECT_EQ(source.trimmed(std::nullopt), source);
  // With no duration there is no share to work out, so the source comes back unchanged.
  VideoSourceInfo empty = source;
  empty.duration = 0;
  EXPECT_EQ(empty.trimmed(TrimRange{2, 4}), empty);
  EXPECT_TRUE(source.isPortrait());
  EXPECT_EQ(source.shortEdge(), 1080);
  // A square is not portrait: the height must be greater than the width.
  source.width = 1080;
  source.height = 1080;
  EXPECT_FALSE(source.isPortrait());
}

TEST(MediaError, SaysOneSentencePerCase) {
  using Code = MediaError::Code;
  // Sizes are decimal, so 1500000 bytes read as 1.5 MB.
  EXPECT_EQ(MediaError::notEnoughSpace(0).message(), "Not enough free space. Free up about 0 bytes and try again.");
  EXPECT_EQ(MediaError::notEnoughSpace(1500000).message(),
            "Not enough free space. Free up about 1.5 MB and try again.");
  // The reason brings its own full stop, and the message adds none.
  EXPECT_EQ(MediaError::encodingFailed("unknown error.").message(), "Compression stopped: unknown error.");
  EXPECT_EQ(MediaError::of(Code::unreadable).message(),
            "This file can't be read as a video. Try exporting it again from the app that made it.");
  EXPECT_EQ(MediaError::of(Code::unreadableImage).message(),
            "This file can't be read as an image. Try exporting it again from the app that made it.");
  EXPECT_EQ(MediaError::of(Code::protectedContent).message(), "This video is copy-protected, so it can't be compressed.");
  EXPECT_EQ(MediaError::of(Code::noVideoTrack).message(), "This file has no video in it.");
}

TEST(VideoCodec, ReadsOnlyItsOwnTexts) {
  // Starts as the other codec, so the check after the read proves that the value was written.
  VideoCodec codec = VideoCodec::h264;
  EXPECT_TRUE(json::read(Json("hevc"), codec));
  EXPECT_EQ(codec, VideoCodec::hevc);
  EXPECT_FALSE(json::read(Json("HEVC"), codec));
  EXPECT_FALSE(json::read(Json("av1"), codec));
  EXPECT_EQ(json::write(QualityMode::smaller), Json("smaller"));
  EXPECT_EQ(title(VideoCodec::h264), "Most compatible (H.264)");
  EXPECT_EQ(title(QualityMode::better), "Better quality");
}

}  // namespace
}  // namespace pictrove::engine
