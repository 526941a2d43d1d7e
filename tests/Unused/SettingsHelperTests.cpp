/*
 * Covers the help shown beside the system's settings window: which links open a privacy pane,
 * which window on the screen is the settings window, where a panel goes relative to it, and how
 * the panel's state moves from one poll to the next. The finder's window is what placement takes,
 * and the tracker's expected steps carry the same placements. Rectangles are x, y, width and
 * height, with y growing upwards.
 */
#include <gtest/gtest.h>

#include "Unused/SettingsDeepLink.h"
#include "Unused/SettingsHelperTracker.h"
#include "Unused/SettingsWindowFinder.h"

namespace pictrove {
namespace {

using SettingsHelperPlacement::Result;
using SettingsHelperPlacement::Side;

TEST(SettingsDeepLink, OffersTheLinksOfEachSystemVersion) {
  using Strings = std::vector<std::string>;
  EXPECT_EQ(SettingsDeepLink::candidates(PrivacyPane::camera, 12),
            (Strings{"x-apple.systempreferences:com.apple.preference.security?Privacy_Camera"}));
  const Strings modern{
      "x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension?Privacy_ScreenCapture",
      "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture",
      "x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension"};
  // From 13 on the order is the new pane link, the older form of it, then the general privacy
  // page, so a caller trying them in turn goes from exact to broad.
  EXPECT_EQ(SettingsDeepLink::candidates(PrivacyPane::screenRecording, 13), modern);
  EXPECT_EQ(SettingsDeepLink::candidates(PrivacyPane::screenRecording, 14), modern);
  EXPECT_EQ(SettingsDeepLink::candidates(PrivacyPane::accessibility, 15)[0],
            "x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension?Privacy_Accessibility");
}

TEST(SettingsWindowFinder, FindsTheFirstLargeOrdinaryWindow) {
  using W = SettingsWindowFinder::Window;
  const std::set<std::int32_t> settings{5, 9};
  // In order: too narrow, a second number other than 0, an owner that isn't asked for, one point
  // too low, the first that fits, and a larger one that comes too late.
  const std::vector<W> windows{{5, 0, {0, 0, 280, 400}}, {5, 3, {0, 0, 800, 600}}, {6, 0, {0, 0, 800, 600}},
                               {9, 0, {0, 0, 300, 199}}, {9, 0, {10, 20, 300, 200}}, {5, 0, {0, 0, 900, 700}}};
  EXPECT_EQ(SettingsWindowFinder::settingsWindow(windows, settings), (Rect{10, 20, 300, 200}));
  // Without owner 9 the search runs on to the last window.
  EXPECT_EQ(SettingsWindowFinder::settingsWindow(windows, {5}), (Rect{0, 0, 900, 700}));
  EXPECT_EQ(SettingsWindowFinder::settingsWindow(windows, {}), std::nullopt);
}

TEST(SettingsHelperPlacement, PlacesThePanelBesideTheWindow) {
  const Size panel{320, 200};
  const Rect main{0, 0, 1440, 875};
  const Rect right{1440, 0, 1920, 1080};
  struct Case {
    const char* name;
    std::optional<Rect> window;
    std::vector<Rect> screens;
    Result expected;
  };
  // Beside a window the gap is 12: 200 + 700 + 12 = 912, and centring gives 200 + 250 - 100 = 350.
  // The top limit is 875 - 200 - 16 = 659, and on the left x is 740 - 12 - 320 = 408. The corner's
  // x is 1440 - 320 - 16 = 1104. The straddling window has 140 points on the first screen and 660
  // on the second, so the second counts. On the low screen the top limit would be 150 - 200 - 16 =
  // -66, so the bottom limit of 16 holds.
  const Case cases[] = {
      {"right of the window, centred", Rect{200, 200, 700, 500}, {main}, {{912, 350, 320, 200}, Side::right}},
      {"centred but kept 16 points under the top", Rect{200, 700, 700, 175}, {main}, {{912, 659, 320, 200}, Side::right}},
      {"touching the right edge: left of it", Rect{740, 200, 700, 500}, {main}, {{408, 350, 320, 200}, Side::left}},
      {"filling the screen: inside its corner", main, {main}, {{1104, 659, 320, 200}, Side::inside}},
      {"inside, corner kept on the screen", Rect{-100, 0, 1640, 1000}, {main}, {{1104, 659, 320, 200}, Side::inside}},
      {"straddling: the screen with the larger part", Rect{1300, 100, 800, 600}, {main, right},
       {{2112, 300, 320, 200}, Side::right}},
      {"equal parts: the earlier screen", Rect{1040, 100, 800, 600}, {right, main}, {{1852, 300, 320, 200}, Side::right}},
      {"on no screen: the main screen's corner", Rect{5000, 0, 800, 600}, {main, right},
       {{1104, 659, 320, 200}, Side::corner}},
      {"no window", std::nullopt, {main}, {{1104, 659, 320, 200}, Side::corner}},
      {"no screens", Rect{0, 0, 800, 600}, {}, {{16, 16, 320, 200}, Side::corner}},
      {"too low a screen: the bottom limit wins", Rect{0, 0, 600, 150}, {{0, 0, 1440, 150}},
       {{612, 16, 320, 200}, Side::right}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SettingsHelperPlacement::place(panel, c.window, c.screens), c.expected) << c.name;
}

TEST(SettingsHelperTracker, ShowsMovesAndClosesThePanel) {
  using Step = SettingsHelperTracker::Step;
  using Reason = SettingsHelperTracker::CloseReason;
  const std::vector<Rect> screens{{0, 0, 1440, 875}};
  const Size panel{320, 200};
  const Rect window{200, 200, 700, 500};
  const Step corner = Step::show({{1104, 659, 320, 200}, Side::corner});
  const Step beside = Step::show({{912, 350, 320, 200}, Side::right});
  // One poll: whether access is granted, whether settings runs, and its window if there is one.
  struct Tick {
    bool granted, running;
    std::optional<Rect> window;
    Step expected;
  };
  struct Case {
    const char* name;
    std::vector<Tick> ticks;
  };
  // Not running closes the panel only after settings has been seen running; before that it waits
  // in the corner, as it does while settings runs without a window. Granted closes it even on the
  // first poll.
  const Case cases[] = {
      {"before it runs the panel waits in the corner",
       {{false, false, std::nullopt, corner}, {false, false, std::nullopt, corner}}},
      {"follows the window, then closes when it quits",
       {{false, false, std::nullopt, corner},
        {false, true, std::nullopt, corner},
        {false, true, window, beside},
        {false, false, std::nullopt, Step::close(Reason::settingsClosed)}}},
      {"granted wins over everything",
       {{false, true, window, beside}, {true, true, window, Step::close(Reason::granted)}}},
      {"granted before anything", {{true, false, std::nullopt, Step::close(Reason::granted)}}},
  };
  for (const auto& c : cases) {
    // The tracker remembers earlier polls, so each case needs its own and its ticks must run in
    // order.
    SettingsHelperTracker tracker;
    for (std::size_t i = 0; i < c.ticks.size(); ++i) {
      const auto& t = c.ticks[i];
      EXPECT_EQ(tracker.next(t.granted, t.running, t.window, screens, panel), t.expected) << c.name << " tick " << i;
    }
  }
}

}  // namespace
}  // namespace pictrove
