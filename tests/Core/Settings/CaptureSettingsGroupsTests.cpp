/*
 * Checks three small settings groups that share one reading rule: a value that isn't an object is
 * refused, while inside an object each key falls back by itself. The table tests pass JSON text
 * through a common helper and compare the whole group, so a bad key that disturbed its neighbours
 * would show. The last test goes the other way, from values to exact JSON text and back.
 */
#include <gtest/gtest.h>

#include "Core/Settings/CaptureModePreferences.h"
#include "Core/Capture/CleanCapturePreferences.h"
#include "Core/Capture/ElementCapturePreferences.h"

namespace pictrove {
namespace {

// T needs a static fromJson returning an optional, and a default value to stand in after a
// refusal. The text has to be valid JSON.
template <class T>
T decoded(const char* text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  auto group = T::fromJson(*v);
  EXPECT_TRUE(group) << text;
  return group.value_or(T{});
}

TEST(CaptureSettingsGroups, OnlyANonObjectFailsAsAWhole) {
  for (const char* text : {"null", "[]", "true", "3", "\"enabled\""}) {
    auto v = *json::parse(text);
    EXPECT_FALSE(ElementCapturePreferences::fromJson(v)) << text;
    EXPECT_FALSE(CleanCapturePreferences::fromJson(v)) << text;
    EXPECT_FALSE(CaptureModePreferences::fromJson(v)) << text;
  }
  // An empty object is accepted, unlike the values above, and leaves each group at its defaults.
  EXPECT_EQ(decoded<ElementCapturePreferences>("{}"), ElementCapturePreferences{});
  EXPECT_EQ(decoded<CleanCapturePreferences>("{}"), CleanCapturePreferences{});
  EXPECT_EQ(decoded<CaptureModePreferences>("{}"), CaptureModePreferences{});
}

TEST(CaptureSettingsGroups, ElementCaptureReadsKeyByKeyAndClampsPadding) {
  struct Case {
    const char* text;
    // Filled by position: enabled, then padding.
    ElementCapturePreferences expected;
  };
  // Whole numbers are clamped to 0 through 200, and 1e12 counts as one, so it becomes 200. The
  // text "8" and the fraction 8.5 aren't converted or rounded; they give the default 0 and leave
  // enabled as read.
  const Case cases[] = {
      {R"({"enabled":true,"padding":500})", {true, 200}},
      {R"({"enabled":true,"padding":1e12})", {true, 200}},
      {R"({"enabled":true,"padding":-3})", {true, 0}},
      {R"({"enabled":"yes","padding":16})", {false, 16}},
      {R"({"enabled":true,"padding":"8"})", {true, 0}},
      {R"({"enabled":true,"padding":8.5})", {true, 0}},
      {R"({"padding":null})", {false, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(decoded<ElementCapturePreferences>(c.text), c.expected) << c.text;
}

TEST(CaptureSettingsGroups, CleanCaptureReadsKeyByKey) {
  struct Case {
    const char* text;
    CleanCapturePreferences expected;
  };
  // An unknown menuBar name or a number there gives keep, and names must match exactly. The number
  // 1 isn't taken for true, so hideNotifications stays off in the third row.
  const Case cases[] = {
      {R"({"hideNotifications":true,"menuBar":"hideIcons"})", {true, false, MenuBarCleanup::hideIcons}},
      {R"({"hideDesktopIcons":true,"menuBar":"hideEverything"})", {false, true, MenuBarCleanup::keep}},
      {R"({"hideNotifications":1,"menuBar":"HideClock"})", {false, false, MenuBarCleanup::keep}},
      {R"({"menuBar":3,"hideDesktopIcons":true})", {false, true, MenuBarCleanup::keep}},
  };
  for (const auto& c : cases) EXPECT_EQ(decoded<CleanCapturePreferences>(c.text), c.expected) << c.text;
}

// An unlisted delay turns the timer off and isn't moved to the nearest choice: 7 becomes 0, not 5
// or 10. A whole number written as 3.0 is accepted as 3.
TEST(CaptureSettingsGroups, CaptureModesKeepOnlyKnownTimerDelays) {
  struct Case {
    const char* text;
    // By position: scrolling, selfTimer, captureText, captureBar.
    CaptureModePreferences expected;
  };
  const Case cases[] = {
      {R"({"selfTimer":7,"captureBar":true})", {false, 0, false, true}},
      {R"({"selfTimer":10})", {false, 10, false, false}},
      {R"({"selfTimer":3.0,"captureText":true})", {false, 3, true, false}},
      {R"({"selfTimer":-5})", {false, 0, false, false}},
      {R"({"selfTimer":"5"})", {false, 0, false, false}},
      {R"({"scrolling":"true","selfTimer":5})", {false, 5, false, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(decoded<CaptureModePreferences>(c.text), c.expected) << c.text;
}

TEST(CaptureSettingsGroups, EncodersWriteEveryKeyInOrderAndRoundTrip) {
  ElementCapturePreferences element{true, 32};
  CleanCapturePreferences clean{true, false, MenuBarCleanup::hideMenuBar};
  CaptureModePreferences modes{true, 5, false, true};
  // Compared as text, because comparing parsed objects might not notice a change in key order.
  EXPECT_EQ(json::dump(element.toJson()), R"({"enabled":true,"padding":32})");
  EXPECT_EQ(json::dump(clean.toJson()), R"({"hideNotifications":true,"hideDesktopIcons":false,"menuBar":"hideMenuBar"})");
  EXPECT_EQ(json::dump(modes.toJson()), R"({"scrolling":true,"selfTimer":5,"captureText":false,"captureBar":true})");
  // fromJson returns an optional, and an empty one never equals a value, so a refused record fails
  // here too.
  EXPECT_EQ(ElementCapturePreferences::fromJson(element.toJson()), element);
  EXPECT_EQ(CleanCapturePreferences::fromJson(clean.toJson()), clean);
  EXPECT_EQ(CaptureModePreferences::fromJson(modes.toJson()), modes);
}

}  // namespace
}  // namespace pictrove
