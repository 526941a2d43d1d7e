/*
 * Checks which windows a screenshot leaves out, and whether it keeps the menu bar, under different
 * cleanup settings. One fixed list of windows goes through plan once per settings row, so adding
 * or moving a window can change the expected ids of several rows at once. A second test checks how
 * window class names are turned into owner identifiers, with no owner for names that aren't known.
 */
#include <gtest/gtest.h>

#include "Core/Capture/CleanCaptureFilter.h"

namespace pictrove {
namespace {

using CleanCaptureFilter::plan;
using Ids = std::vector<std::uint32_t>;

TEST(CleanCaptureFilter, LeavesOutClutterByTheSettings) {
  constexpr std::int32_t own = 100;
  const Rect display{0, 0, 1440, 900};
  const std::string notifications(CleanCaptureFilter::notificationCenterBundleID),
      finder(CleanCaptureFilter::finderBundleID), controlCenter(CleanCaptureFilter::controlCenterBundleID);
  // The process id comes last so that it can default to 5, which differs from own. A window counts
  // as ours only where own is passed explicitly.
  auto w = [](std::uint32_t id, std::optional<std::string> bundle, int layer, std::optional<std::string> title,
              Rect frame, std::int32_t pid = 5) { return ShareableWindowInfo{id, bundle, pid, layer, title, frame}; };
  // Many entries are near misses that pin one limit each. At the edges, a window 40 points deep
  // counts as a panel and one 61 points deep doesn't; starting 1 point above the top is tolerated,
  // 1.5 points isn't.
  const std::vector<ShareableWindowInfo> windows{
      w(1, "dev.lumvik.pictrove", 0, "Overlay", display, own),
      w(2, notifications, 0, "Banner", {1100, 40, 340, 80}),
      w(3, notifications, -1, std::nullopt, display),
      w(4, finder, -2147483603, std::nullopt, display),
      w(5, finder, 0, "Documents", {100, 100, 600, 400}),
      w(6, controlCenter, 25, "Clock", {1300, 0, 60, 24}),
      w(7, controlCenter, 25, "Wi-Fi", {1250, 0, 30, 24}),
      w(8, "com.example.menu", 25, "Clock", {1200, 0, 30, 24}),
      w(9, "com.example.menu", 25, std::nullopt, {1500, -200, 30, 24}),  // on another display
      w(10, "com.example.menu", 25, std::nullopt, {1100, 0, 30, 61}),    // reaches 61 points down
      w(11, "com.example.menu", 25, std::nullopt, {1000, -1, 30, 24}),   // 1 point above the top
      w(12, "com.example.menu", 25, std::nullopt, {950, -1.5, 30, 24}),  // 1.5 points above
      w(13, std::nullopt, 25, "Clock", {900, 0, 30, 24}),
      w(14, controlCenter, 25, std::nullopt, {850, 0, 30, 24}),
      w(15, "com.example.app", 0, "Editor", {0, 0, 800, 600}),
      // Panels along the other edges, as Linux desktops place them.
      w(16, "com.example.menu", 25, std::nullopt, {0, 876, 1440, 24}),    // bottom
      w(17, "com.example.menu", 25, std::nullopt, {0, 100, 40, 700}),     // left
      w(18, "com.example.menu", 25, std::nullopt, {1400, 0, 40, 900}),    // right
      w(19, "com.example.menu", 25, std::nullopt, {600, 400, 30, 24}),    // in the middle
      w(20, "com.example.menu", 25, std::nullopt, {300, 839, 30, 61}),    // reaches 61 points up
      w(21, "com.example.menu", 25, std::nullopt, {100, 877.5, 30, 24}),  // 1.5 points below the bottom
  };
  struct Case {
    const char* name;
    CleanCapturePreferences preferences;
    bool fullScreen;
    Ids excluded;
    bool includesMenuBar;
  };
  // Id 1 is in every row because our own window goes whatever the settings say. Menu bar cleanup
  // takes effect only with fullScreen set, while the notification and desktop settings work
  // without it. Hiding the clock needs both the owner and the title to match, so 8 and 13 stay
  // although they are titled Clock.
  const Case cases[] = {
      {"defaults", {}, true, {1}, true},
      {"menu bar kept outside full screen", {true, true, MenuBarCleanup::hideMenuBar}, false, {1, 2, 4}, true},
      {"clock", {false, false, MenuBarCleanup::hideClock}, true, {1, 6}, true},
      {"icons", {false, false, MenuBarCleanup::hideIcons}, true, {1, 6, 7, 8, 11, 13, 14, 16, 17, 18}, true},
      {"whole top panel", {false, false, MenuBarCleanup::hideMenuBar}, true, {1, 6, 7, 8, 11, 13, 14, 16, 17, 18},
       false},
      {"notifications", {true, false, MenuBarCleanup::keep}, true, {1, 2}, true},
      {"desktop icons", {false, true, MenuBarCleanup::keep}, false, {1, 4}, true},
      {"everything", {true, true, MenuBarCleanup::hideIcons}, true, {1, 2, 4, 6, 7, 8, 11, 13, 14, 16, 17, 18}, true},
  };
  for (const auto& c : cases) {
    auto p = plan(windows, c.preferences, own, display, c.fullScreen);
    EXPECT_EQ(p.excluded, c.excluded) << c.name;
    EXPECT_EQ(p.includesMenuBar, c.includesMenuBar) << c.name;
  }
  // The display below the primary has its own menu-bar strip.
  auto onSecond = plan(windows, {false, false, MenuBarCleanup::hideIcons}, own, {1440, -200, 1920, 1080}, true);
  // Window 9 starts at y -200, exactly the top of this display, so it now counts as a panel, and
  // the primary's panels no longer do. Our own window is left out even though it lies on the other
  // display.
  EXPECT_EQ(onSecond.excluded, (Ids{1, 9}));
  EXPECT_TRUE(plan({}, {}, own, display, true).excluded.empty());
}

TEST(CleanCaptureFilter, MapsWindowClassesOntoOwners) {
  struct Case {
    const char* windowClass;
    std::optional<std::string> bundle;
  };
  const Case cases[] = {
      {"Dunst", "com.apple.notificationcenterui"},
      {"Xfce4-notifyd", "com.apple.notificationcenterui"},
      {"Xfdesktop", "com.apple.finder"},
      {"Caja", "com.apple.finder"},
      {"firefox", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanCaptureFilter::bundleID(c.windowClass), c.bundle) << c.windowClass;
  // The wording names the clock too, because hiding icons also removes window 6 in the rows above.
  EXPECT_EQ(title(MenuBarCleanup::hideIcons), "Hide tray icons and the clock");
}

}  // namespace
}  // namespace pictrove
