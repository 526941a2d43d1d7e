/*
 * Follows a capture target and the user's preferences into a RecordingPlan: the pixel size, frame
 * rate, audio choices, post-processing and destination files; a last test covers the elapsed time
 * text. The size rule is also tested on its own as a static function, then again through the plan,
 * where the codec picks the limit. File names are chosen through a callback that says whether a
 * name is taken, so the tests touch no disk.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "Core/Recording/ElapsedTime.h"
#include "Core/Recording/RecordingPlan.h"

namespace pictrove {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
using Codec = RecordingPreferences::Codec;

TEST(RecordingPlan, OutputSizeIsEvenAndWithinTheCodecsLimit) {
  struct Case {
    Size size;
    std::int64_t limit;
    OutputSize expected;
  };
  // Sides are scaled to fit the limit, rounded to whole pixels and then lowered to even: 101.7
  // becomes 102, and 333.3 becomes 333, then 332. With a limit of 4096, 5120x2880 is scaled by 0.8
  // to 4096x2304. A side that is NaN, zero or negative becomes 2 without spoiling the other one.
  const Case cases[] = {
      {{5120, 2880}, 4096, {4096, 2304}},
      {{5120, 2880}, 8192, {5120, 2880}},
      {{333.3, 101.7}, 4096, {332, 102}},
      {{10000, 5}, 4096, {4096, 2}},
      {{1603, 900}, 4096, {1602, 900}},
      {{0, 0}, 4096, {2, 2}},
      {{1.5, -7}, 4096, {2, 2}},
      {{4097, 4097}, 4096, {4096, 4096}},
      {{16385, 9217}, 8192, {8192, 4608}},
      {{8191, 3}, 8192, {8190, 2}},
      {{notANumber, 1080}, 4096, {2, 1080}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RecordingPlan::outputSize(c.size, c.limit), c.expected) << c.size.width << "x" << c.size.height;
  }
  // Absurd sizes still give even sides inside the limit.
  for (Size huge : {Size{1e300, 1e300}, Size{infinity, 7}, Size{9.3e18, 3}}) {
    OutputSize out = RecordingPlan::outputSize(huge, 4096);
    EXPECT_LE(std::max(out.width, out.height), 4096);
    EXPECT_EQ(out.width % 2, 0);
    EXPECT_EQ(out.height % 2, 0);
    EXPECT_GE(std::min(out.width, out.height), 2);
  }
}

TEST(RecordingPlan, TargetsAreSizedInPixels) {
  RecordingPreferences prefs;
  struct Case {
    RecordingPlan::Target target;
    Codec codec;
    OutputSize size;
    std::optional<Rect> sourceRect;
  };
  // The scale turns an area into pixels: 333.3 * 2 = 666.6, rounded to 667 and lowered to 666. A
  // scale of 0.5 gives the same size as 1 would, so it does not shrink the output. The source
  // rectangle keeps its original unscaled, fractional values, and a display has none.
  const Case cases[] = {
      {RecordingPlan::Target::display({5120, 2880}), Codec::h264, {4096, 2304}, std::nullopt},
      {RecordingPlan::Target::display({5120, 2880}), Codec::hevc, {5120, 2880}, std::nullopt},
      {RecordingPlan::Target::area({10, 20, 333.3, 101.7}, 2), Codec::h264, {666, 202}, Rect{10, 20, 333.3, 101.7}},
      {RecordingPlan::Target::area({10, 20, 333.3, 101.7}, 0.5), Codec::h264, {332, 102}, Rect{10, 20, 333.3, 101.7}},
  };
  for (const auto& c : cases) {
    prefs.codec = c.codec;
    RecordingPlan plan(c.target, prefs);
    EXPECT_EQ((OutputSize{plan.width, plan.height}), c.size) << plan.width << "x" << plan.height;
    EXPECT_EQ(plan.sourceRect, c.sourceRect);
    EXPECT_EQ(plan.codec, c.codec);
    // The codec is held in two places, for the capture and for post-processing, and they must
    // agree.
    EXPECT_EQ(plan.postProcessing.codec, c.codec);
  }
}

TEST(RecordingPlan, SettingsBecomeRateAudioAndPostProcessing) {
  struct Case {
    std::int64_t frameRate;
    double compressTargetMB;
    bool systemAudio, microphone, autoCompress, keepOriginal;
    std::int64_t planRate, targetBytes;
    bool keepSound, planKeepOriginal;
  };
  // A megabyte is 1,000,000 bytes here. The target has a floor of 0.5 MB, rounds to the nearest
  // byte (1.0000005 MB is 1,000,000.5, so 1,000,001) and stops at the largest integer for 1e300.
  // Sound is kept if either source is on. The original is kept only when compression is on as
  // well, as the second row shows.
  const Case cases[] = {
      {0, 0.2, false, false, true, true, 1, 500'000, false, true},
      {240, 25, false, true, false, true, 120, 25'000'000, true, false},
      {60, 10, true, false, true, false, 60, 10'000'000, true, false},
      {30, 1e300, true, true, true, true, 30, std::numeric_limits<std::int64_t>::max(), true, true},
      {30, 1.0000005, false, false, false, false, 30, 1'000'001, false, false},
  };
  for (const auto& c : cases) {
    RecordingPreferences prefs;
    // Setting the fields directly skips the clamping done when preferences are read from JSON, so
    // the plan has to limit 0 to 1 and 240 to 120 itself.
    prefs.frameRate = c.frameRate;
    prefs.compressTargetMB = c.compressTargetMB;
    prefs.systemAudio = c.systemAudio;
    prefs.microphone = c.microphone;
    prefs.autoCompress = c.autoCompress;
    prefs.keepOriginal = c.keepOriginal;
    prefs.showCursor = false;
    prefs.videoPreset = VideoPreset::hd1080at60;
    RecordingPlan plan(RecordingPlan::Target::display({1920, 1080}), prefs);
    EXPECT_EQ(plan.frameRate, c.planRate) << c.frameRate;
    EXPECT_DOUBLE_EQ(plan.frameInterval(), 1.0 / static_cast<double>(c.planRate));
    EXPECT_EQ(plan.postProcessing.targetBytes, c.targetBytes) << c.compressTargetMB;
    EXPECT_EQ(plan.postProcessing.keepSound, c.keepSound);
    EXPECT_EQ(plan.capturesAudio(), c.keepSound);
    EXPECT_EQ(plan.capturesSystemAudio, c.systemAudio);
    EXPECT_EQ(plan.capturesMicrophone, c.microphone);
    EXPECT_EQ(plan.postProcessing.compress, c.autoCompress);
    EXPECT_EQ(plan.postProcessing.keepOriginal, c.planKeepOriginal);
    EXPECT_FALSE(plan.showsCursor);
    EXPECT_EQ(plan.postProcessing.videoPreset, VideoPreset::hd1080at60);
  }
}

TEST(RecordingPlan, DestinationsTakeFreeNames) {
  struct Case {
    const char* what;
    bool autoCompress, keepOriginal;
    std::set<std::string> taken;
    const char* final;
    std::optional<const char*> original;
  };
  // The final name is settled first, with its counter starting at 2. The original's name is built
  // from that result, so the pair stays recognisable, and takes a counter of its own if needed:
  // "Recording 2 original 3.mp4".
  const Case cases[] = {
      {"free", true, true, {}, "Recording.mp4", "Recording original.mp4"},
      {"counter carried over", true, true, {"Recording.mp4"}, "Recording 2.mp4", "Recording 2 original.mp4"},
      {"original taken too", true, true, {"Recording.mp4", "Recording 2 original.mp4", "Recording 2 original 2.mp4"},
       "Recording 2.mp4", "Recording 2 original 3.mp4"},
      {"not compressed", false, true, {"Recording.mp4"}, "Recording 2.mp4", std::nullopt},
      {"compressed, nothing kept", true, false, {}, "Recording.mp4", std::nullopt},
  };
  for (const auto& c : cases) {
    RecordingPreferences prefs;
    prefs.autoCompress = c.autoCompress;
    prefs.keepOriginal = c.keepOriginal;
    RecordingPlan plan(RecordingPlan::Target::display({1920, 1080}), prefs);
    // The callback gets the bare file name without its folder, which is what the set of taken
    // names holds.
    auto where = plan.destinations("/home/me/Movies", "Recording",
                                   [&](const std::string& name) { return c.taken.contains(name); });
    EXPECT_EQ(where.final, std::filesystem::path("/home/me/Movies") / c.final) << c.what;
    EXPECT_EQ(where.original.has_value(), c.original.has_value()) << c.what;
    // The check above does not stop the test when it fails, so this guard keeps an empty optional
    // from being dereferenced.
    if (where.original && c.original) {
      EXPECT_EQ(*where.original, std::filesystem::path("/home/me/Movies") / *c.original) << c.what;
    }
  }
}

TEST(ElapsedTime, FormatsMinutesAndHours) {
  struct Case {
    double seconds;
    const char* text;
  };
  // Seconds are cut off, not rounded, so 59.9 stays at "0:59", unlike the trim label. From 3600 on
  // hours appear and the minutes are padded; hours run past 24, as 90187 = 25 * 3600 + 187 shows.
  // Negative and non-finite input reads as zero.
  const Case cases[] = {{0, "0:00"},       {5, "0:05"},          {59.9, "0:59"},       {754, "12:34"},
                        {3599.99, "59:59"}, {3600, "1:00:00"},    {90187, "25:03:07"}, {-5, "0:00"},
                        {notANumber, "0:00"},     {infinity, "0:00"},        {-infinity, "0:00"}};
  for (const auto& c : cases) EXPECT_EQ(ElapsedTime::format(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace pictrove
