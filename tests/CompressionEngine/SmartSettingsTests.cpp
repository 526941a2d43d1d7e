/*
 * Checks both directions of the exchange that suggests settings for a file. Facts about the file
 * become instructions, a prompt and a sample answer; the answer that comes back is checked against
 * the same facts and becomes a choice, or nothing. An accepted choice is then applied to the media
 * settings. The two helpers below supply the image and the clip that most tests start from.
 */
#include <gtest/gtest.h>

#include "CompressionEngine/Core/SmartSettings.h"

namespace pictrove::engine {
namespace {

SmartFacts transparentPng() { return SmartFacts::image({1200, 800, 250000, ImageSourceFormat::png, true}, "PNG"); }

SmartFacts clip(bool sound) {
  VideoSourceInfo info;
  info.duration = 12.34;
  info.width = 1920;
  info.height = 1080;
  info.frameRate = 29.97;
  info.fileBytes = 5000000;
  // A default AudioSourceInfo is enough, as the prompt says just whether there is sound.
  if (sound) info.audio = AudioSourceInfo{};
  return SmartFacts::video(info, "H.264");
}

TEST(SmartSettings, TextsFollowTheFile) {
  std::string withAlpha = SmartSettings::instructions(transparentPng());
  auto format = withAlpha.find("format: original"), alpha = withAlpha.find("This image has transparency"),
       quality = withAlpha.find("quality: better");
  ASSERT_NE(alpha, std::string::npos);
  // The note on transparency has to stand between the format lines and the quality lines.
  EXPECT_LT(format, alpha);
  EXPECT_LT(alpha, quality);
  SmartFacts opaque = transparentPng();
  opaque.hasTransparency = false;
  EXPECT_EQ(SmartSettings::instructions(opaque).find("transparency, which"), std::string::npos);
  EXPECT_EQ(SmartSettings::instructions(clip(true)).find("transparency, which"), std::string::npos);

  // Sizes use decimal units, 250,000 bytes being 250 KB. Below, 12.34 seconds becomes 12.3 and
  // 29.97 frames a second becomes 30.
  EXPECT_EQ(SmartSettings::prompt(transparentPng()),
            "Type: image, PNG\nDimensions: 1200 x 800 pixels\nFile size: 250 KB\nTransparency: yes");
  EXPECT_EQ(SmartSettings::prompt(clip(true)),
            "Type: video, H.264\nDimensions: 1920 x 1080 pixels\nFile size: 5 MB\nDuration: 12.3 seconds\n"
            "Frame rate: 30 fps\nSound: yes");
  EXPECT_NE(SmartSettings::prompt(clip(false)).find("Sound: no"), std::string::npos);
  EXPECT_EQ(SmartSettings::shape(clip(true)),
            R"({"kind": "screenRecording", "format": "h264", "quality": "balanced", "why": "A screen recording with sharp text, so H.264 at balanced quality keeps it readable"})");
}

TEST(SmartSettings, AnswersAreCheckedAgainstTheFile) {
  auto answer = [](const char* kind, const char* format, std::optional<std::string> quality, const char* why) {
    return SmartAnswer{kind, format, quality, why};
  };
  SmartFacts photo = SmartFacts::image({4000, 3000, 3000000, ImageSourceFormat::jpeg, false}, "JPEG");
  // Case and surrounding spaces in the answer's words don't matter.
  auto accepted = SmartSettings::choice(answer("Photo", " HEIC ", "BALANCED", "A photo."), photo);
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->kind, SmartKind::photo);
  // For an image the first field is false and the codec stays at H.264; the image format carries
  // the choice.
  EXPECT_EQ(accepted->format, (SmartChoice::Format{false, VideoCodec::h264, ImageFormatChoice::heic}));
  EXPECT_EQ(accepted->quality, QualityMode::balanced);

  struct Case {
    const char* what;
    SmartAnswer answer;
    SmartFacts facts;
    bool accepted;
  };
  // The kind must suit the file, the format must be a known one, and quality and reason must be
  // there. JPEG can't hold transparency, so it is refused for the transparent PNG while png and
  // original pass.
  const Case cases[] = {
      {"video kind for an image", answer("screenRecording", "png", "better", "x"), photo, false},
      {"image kind for a video", answer("photo", "h264", "better", "x"), clip(true), false},
      {"jpeg with transparency", answer("illustration", "jpeg", "better", "x"), transparentPng(), false},
      {"png with transparency", answer("illustration", "png", "better", "x"), transparentPng(), true},
      {"original with transparency", answer("illustration", "original", "better", "x"), transparentPng(), true},
      {"webp", answer("photo", "webp", "better", "x"), photo, false},
      {"no quality", answer("photo", "heic", std::nullopt, "x"), photo, false},
      {"blank reason", answer("photo", "heic", "smaller", "   "), photo, false},
      {"photos", answer("photos", "heic", "smaller", "x"), photo, false},
      {"video", answer("otherVideo", "HEVC", "smaller", "x"), clip(true), true},
  };
  for (const auto& c : cases) EXPECT_EQ(SmartSettings::choice(c.answer, c.facts).has_value(), c.accepted) << c.what;

  // A field of the wrong type refuses the answer, while null or an unknown key is passed over.
  EXPECT_FALSE(SmartAnswer::fromJson(Json::parse(R"({"kind": 3})")));
  EXPECT_EQ(SmartAnswer::fromJson(Json::parse(R"({"kind": null, "extra": 1, "why": "ok"})"))->why, "ok");
  EXPECT_FALSE(SmartAnswer::fromJson(Json::array()));
}

TEST(SmartSettings, ReasonsAreOneShortLine) {
  // A spaced em dash becomes a comma.
  EXPECT_EQ(SmartSettings::cleanedReason("Sharp text \u2014 keep it"), "Sharp text, keep it");
  EXPECT_EQ(SmartSettings::cleanedReason("Two\nlines  and\tspaces "), "Two lines and spaces");
  std::string exactly(140, 'a');
  EXPECT_EQ(SmartSettings::cleanedReason(exactly), exactly);
  // The double space shrinks to one, leaving 138 + 1 + 60 = 199 characters. The cut falls after
  // the b's, and the space there is dropped before the ellipsis.
  std::string longer = std::string(138, 'b') + "  " + std::string(60, 'c');
  EXPECT_EQ(SmartSettings::cleanedReason(longer), std::string(138, 'b') + "\u2026");
  EXPECT_FALSE(SmartSettings::cleanedReason(std::nullopt));
}

TEST(SmartChoice, AnImageChoiceLeavesTheVideoSettings) {
  MediaSettings settings;
  // The H.264 in the format is a filler for an image; applying the choice must leave the video
  // fields at their defaults.
  SmartChoice choice{SmartKind::photo, {false, VideoCodec::h264, ImageFormatChoice::heic}, QualityMode::smaller, "x"};
  choice.apply(settings);
  EXPECT_EQ(settings.imageGoalMode, GoalMode::quality);
  EXPECT_EQ(settings.imageQuality, QualityMode::smaller);
  EXPECT_EQ(settings.imageFormat, ImageFormatChoice::heic);
  EXPECT_EQ(settings.goalMode, GoalMode::size);
  EXPECT_EQ(settings.quality, QualityMode::balanced);
  EXPECT_EQ(settings.limitBytes, 20000000);
}

}  // namespace
}  // namespace pictrove::engine
