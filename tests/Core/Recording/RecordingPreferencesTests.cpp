/*
 * Checks how recording settings, with the camera bubble nested inside, are read from and written
 * to JSON. Text is parsed, decoded with fromJson and compared with a struct built in code; some
 * tests also encode it again with toJson. Decoding refuses a value that is not an object, but
 * within an object a bad or absent key costs only that key, which takes its default.
 */
#include <gtest/gtest.h>

#include "Core/Recording/RecordingPreferences.h"

namespace pictrove {
namespace {

// The checks here record a failure and carry on, since the ASSERT macros cannot be used in a
// function that returns a value. That is why both results have a fallback instead of being
// dereferenced blindly.
RecordingPreferences decodedRecording(const char* text) {
  auto parsed = json::parse(text);
  EXPECT_TRUE(parsed) << text;
  auto prefs = RecordingPreferences::fromJson(parsed ? *parsed : Json());
  EXPECT_TRUE(prefs) << text;
  return prefs.value_or(RecordingPreferences{});
}

TEST(RecordingPreferences, EmptyObjectGivesDefaultsAndEncodesEveryKeyInOrder) {
  RecordingPreferences prefs = decodedRecording("{}");
  EXPECT_EQ(prefs, RecordingPreferences{});
  // The comparison is character for character, so a new field, a changed default or a different
  // key order breaks it. The target size is written as 10.0 because it is a double, while
  // whole-number fields have no decimal point.
  EXPECT_EQ(json::dump(prefs.toJson()),
            R"({"codec":"h264","frameRate":30,"systemAudio":false,"microphone":false,"showCursor":true,)"
            R"("autoCompress":false,"compressTargetMB":10.0,"keepOriginal":false,"countdownSeconds":3,)"
            R"("doNotDisturb":false,"focusOnShortcut":"Pictrove Focus On","focusOffShortcut":"Pictrove Focus Off",)"
            R"("hideDesktopIcons":false,"showClicks":false,"showKeystrokes":false,"writeReproSteps":false,)"
            R"("showAllKeystrokes":false,"camera":{"enabled":false,"shape":"circle","size":"medium",)"
            R"("corner":"bottomRight","deviceID":""},"trimBeforeSaving":false,"gifPreset":"medium",)"
            R"("videoPreset":"original"})");
}

TEST(RecordingPreferences, NonObjectsFail) {
  // The parse result is dereferenced unchecked, so these texts must be valid JSON that merely is
  // not an object.
  for (const char* text : {"null", "[]", "\"recording\"", "3", "true"})
    EXPECT_FALSE(RecordingPreferences::fromJson(*json::parse(text))) << text;
}

TEST(RecordingPreferences, NumbersAreClampedWhenRead) {
  struct Case {
    const char* text;
    std::int64_t frameRate;
    double compressTargetMB;
    std::int64_t countdownSeconds;
  };
  // A readable number is clamped, but an unreadable one gives the default: -9000000000000 becomes
  // 1, while "60", 60.5 and 1e30 give 30. The whole-valued 5.0 is accepted as 5. The target size
  // has a floor of 0.5, and 1000 passes unchanged.
  const Case cases[] = {
      {R"({"frameRate":0,"compressTargetMB":0.1,"countdownSeconds":-3})", 1, 0.5, 0},
      {R"({"frameRate":500,"compressTargetMB":1000,"countdownSeconds":15})", 120, 1000, 10},
      {R"({"frameRate":120,"compressTargetMB":0.5,"countdownSeconds":10})", 120, 0.5, 10},
      {R"({"frameRate":-9000000000000,"compressTargetMB":-4,"countdownSeconds":-9000000000000})", 1, 0.5, 0},
      {R"({"frameRate":"60","compressTargetMB":"8","countdownSeconds":"5"})", 30, 10, 3},
      {R"({"frameRate":60.5,"compressTargetMB":null,"countdownSeconds":5.0})", 30, 10, 5},
      {R"({"frameRate":1e30,"compressTargetMB":25})", 30, 25, 3},
  };
  for (const auto& c : cases) {
    RecordingPreferences prefs = decodedRecording(c.text);
    EXPECT_EQ(prefs.frameRate, c.frameRate) << c.text;
    EXPECT_EQ(prefs.compressTargetMB, c.compressTargetMB) << c.text;
    EXPECT_EQ(prefs.countdownSeconds, c.countdownSeconds) << c.text;
  }
}

TEST(RecordingPreferences, UnreadableKeysFallBackOneByOne) {
  // A string is not taken for a boolean, so "no" leaves showCursor at its default of true. A
  // camera that is not an object falls back as a whole, and the unknown key is ignored.
  RecordingPreferences prefs = decodedRecording(
      R"({"codec":"av1","frameRate":60,"showCursor":"no","showClicks":"yes","showKeystrokes":true,)"
      R"("focusOnShortcut":"","camera":"front","gifPreset":"huge","videoPreset":null,"unknown":1})");
  RecordingPreferences expected;
  expected.frameRate = 60;
  expected.showKeystrokes = true;
  expected.focusOnShortcut = "";
  // Comparing whole structs also shows that the bad keys left their neighbours alone: 60 and true
  // were still read.
  EXPECT_EQ(prefs, expected);

  prefs = decodedRecording(R"({"codec":"hevc","camera":{},"gifPreset":"large","videoPreset":"hd1080at60"})");
  EXPECT_EQ(prefs.codec, RecordingPreferences::Codec::hevc);
  EXPECT_EQ(prefs.camera, CameraBubbleSettings{});
  EXPECT_EQ(prefs.gifPreset, GIFPreset::large);
  EXPECT_EQ(prefs.videoPreset, VideoPreset::hd1080at60);
  EXPECT_EQ(prefs.focusOffShortcut, "Pictrove Focus Off");
}

TEST(RecordingPreferences, RoundTripsAndComparesEveryField) {
  RecordingPreferences prefs;
  prefs.codec = RecordingPreferences::Codec::hevc;
  prefs.frameRate = 60;
  prefs.compressTargetMB = 25.5;
  // Zero differs from the default of 3, so this catches a decoder that mistakes zero for an absent
  // value.
  prefs.countdownSeconds = 0;
  prefs.focusOffShortcut = "Work Focus Off";
  prefs.camera.enabled = true;
  prefs.camera.deviceID = "cam-1";
  prefs.writeReproSteps = true;
  prefs.videoPreset = VideoPreset::hd720at30;
  EXPECT_EQ(RecordingPreferences::fromJson(*json::parse(json::dump(prefs.toJson()))), prefs);

  EXPECT_EQ(decodedRecording(R"({"compressTargetMB":10})"), decodedRecording(R"({"compressTargetMB":10.0})"));
  // One changed field inside the camera must be enough to make the outer settings unequal.
  EXPECT_NE(decodedRecording(R"({"camera":{"corner":"topLeft"}})"), RecordingPreferences{});
}

TEST(CameraBubbleSettings, DecodesKeyByKey) {
  // Starts from the defaults and applies the row's change, so a row names just the fields it
  // expects to differ.
  auto with = [](auto change) {
    CameraBubbleSettings s;
    change(s);
    return s;
  };
  struct Case {
    const char* text;
    CameraBubbleSettings expected;
  };
  // Values of the wrong type are not converted: "true" does not enable the camera and 7 does not
  // become the text "7". Valid keys in the same object still count, wherever they stand.
  const Case cases[] = {
      {R"({"enabled":true})", with([](auto& s) { s.enabled = true; })},
      {R"({"size":"huge","corner":3,"shape":"roundedSquare"})",
       with([](auto& s) { s.shape = CameraBubbleShape::roundedSquare; })},
      {R"({"enabled":"true","deviceID":7,"corner":"topLeft","size":"large"})", with([](auto& s) {
         s.size = CameraBubbleSize::large;
         s.corner = ScreenCorner::topLeft;
       })},
      {R"({"deviceID":"0x1234","shape":null})", with([](auto& s) { s.deviceID = "0x1234"; })},
  };
  for (const auto& c : cases) {
    auto settings = CameraBubbleSettings::fromJson(*json::parse(c.text));
    // ASSERT ends the test here because the next line dereferences the result.
    ASSERT_TRUE(settings) << c.text;
    EXPECT_EQ(*settings, c.expected) << c.text;
    // Both sides are optionals, so a failed second decoding would be empty and count as unequal.
    EXPECT_EQ(CameraBubbleSettings::fromJson(settings->toJson()), settings) << c.text;
  }
  EXPECT_FALSE(CameraBubbleSettings::fromJson(Json("camera")));
}

}  // namespace
}  // namespace pictrove
