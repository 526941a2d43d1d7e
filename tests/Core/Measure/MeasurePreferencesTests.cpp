/*
 * Checks that MeasurePreferences reads JSON leniently and writes it back in a fixed form. Each key
 * is decoded by itself, so a missing or unusable value costs only that setting, while input that
 * is not an object gives no preferences at all.
 */
#include <gtest/gtest.h>

#include "Core/Measure/MeasurePreferences.h"

namespace pictrove {
namespace {

TEST(MeasurePreferences, DecodesKeyByKey) {
  struct Case { const char* json; MeasurePreferences expected; };
  // In the third case "inches" falls back to points, yet the ruler flag and colour format beside
  // it are kept. In the fourth, the number 1 does not count as true.
  const Case cases[] = {
      {R"({})", {}},
      {R"({"colorPicker":true})", {false, MeasureUnit::points, true, ColorFormat::hex}},
      {R"({"pixelRuler":true,"rulerCopyUnit":"inches","colorFormat":"nsColor"})",
       {true, MeasureUnit::points, false, ColorFormat::nsColor}},
      {R"({"pixelRuler":1,"rulerCopyUnit":"pixels","colorPicker":null,"colorFormat":"HEX"})",
       {false, MeasureUnit::pixels, false, ColorFormat::hex}},
  };
  for (const auto& c : cases) EXPECT_EQ(MeasurePreferences::fromJson(Json::parse(c.json)), c.expected) << c.json;
  EXPECT_FALSE(MeasurePreferences::fromJson(Json::array()));
  EXPECT_FALSE(MeasurePreferences::fromJson(Json(nullptr)));
}

TEST(MeasurePreferences, EncodesEveryKeyInOrder) {
  MeasurePreferences prefs{true, MeasureUnit::pixels, true, ColorFormat::swiftUI};
  // Comparing the dumped text also pins the key order, which comparing the parsed values might not
  // show.
  EXPECT_EQ(json::dump(prefs.toJson()),
            R"({"pixelRuler":true,"rulerCopyUnit":"pixels","colorPicker":true,"colorFormat":"swiftUI"})");
  EXPECT_EQ(MeasurePreferences::fromJson(prefs.toJson()), prefs);
  EXPECT_EQ(json::dump(MeasurePreferences{}.toJson()),
            R"({"pixelRuler":false,"rulerCopyUnit":"points","colorPicker":false,"colorFormat":"hex"})");
}

}  // namespace
}  // namespace pictrove
