/*
 * Tests how an agent's request becomes something concrete: an area turns into a display and a rect
 * on it, words into a window, a number into a display, a path into a free file name. Displays,
 * windows and the state of the disk are passed in, so the cases don't depend on the machine. What
 * can't be met comes back as an empty optional or as a thrown sentence.
 */
#include <gtest/gtest.h>

#include <set>

#include "Core/Agents/AgentTargets.h"
#include "tests/Core/Agents/ThrownMessage.h"

namespace pictrove {
namespace {

TEST(AgentTargets, AreasResolveToTheDisplayShowingMost) {
  // The main display, and a taller one to its right, bottoms aligned (y up).
  const std::vector<DisplayInfo> displays{{1, {0, 0, 1440, 900}, 2}, {2, {1440, 0, 1920, 1080}, 1}};
  struct Case {
    Rect area;
    std::optional<std::uint32_t> display;
    Rect rect;
  };
  // Areas count y down from the top of the main display, results from the top left of the chosen
  // one. The first area spans x 1400 to 1500, 40 of it on display 1 and 60 on display 2. Its top
  // is 900 - 100 = 800 with y up, which is 1080 - 800 = 280 below the top of display 2. A piece 3
  // wide is too small, one of 4 by 4 is enough.
  const Case cases[] = {
      {{1400, 100, 100, 100}, 2, {0, 280, 60, 100}},
      {{1390, 100, 100, 100}, 1, {1390, 100, 50, 100}},  // a tie goes to the first
      {{10, 10, 3, 100}, std::nullopt, {}},
      {{10, 10, 4, 4}, 1, {10, 10, 4, 4}},
      {{1438, 10, 6, 6}, 2, {0, 190, 4, 6}},
      {{-500, -500, 100, 100}, std::nullopt, {}},
      {{1500, -180, 10, 10}, 2, {60, 0, 10, 10}},
  };
  for (const auto& c : cases) {
    auto resolved = AgentTargets::resolveArea(c.area, displays, 900);
    ASSERT_EQ(resolved.has_value(), c.display.has_value()) << c.area.origin.x;
    if (resolved) {
      EXPECT_EQ(resolved->display.id, *c.display);
      EXPECT_EQ(resolved->rect, c.rect);
    }
  }
}

// The default pid differs from the 99 that the test passes as our own, and the default width is
// large enough for a match.
WindowCandidate window(std::uint32_t id, std::optional<std::string> app, std::optional<std::string> title,
                       double width = 400, std::int32_t pid = 10) {
  WindowCandidate w;
  w.id = id;
  w.frame = {0, 0, width, 300};
  w.ownerPID = pid;
  w.appName = std::move(app);
  w.title = std::move(title);
  return w;
}

TEST(AgentTargets, WindowsMatchByNameThenTitle) {
  const std::vector<WindowCandidate> windows{
      window(1, "Pictrove", "Safari", 400, 99),  // our own
      window(2, "Terminal", "safari notes"),
      window(3, "Safari", "Start Page"),
      window(4, "Tiny", "narrow", 39),
      window(5, "Caf\u00E9", std::nullopt),
      window(6, std::nullopt, "Untitled"),
      window(7, "Terminal", "second"),
      window(8, "terminal", "third"),
  };
  struct Case {
    std::string words;
    std::optional<std::uint32_t> id;
  };
  // A name match beats a title match whatever the order: Safari finds window 3, though window 2
  // comes earlier with safari in its title. Part of a name is enough, and case, outer blanks and
  // accents don't count. Our own window and the one 39 wide are not found.
  const Case cases[] = {
      {"Safari", 3}, {" SAFARI\t", 3}, {"notes", 2}, {"start page", 3}, {"Tiny", std::nullopt},
      {"narrow", std::nullopt}, {"cafe", 5}, {"untitled", 6}, {"Pictrove", std::nullopt}, {"term", 2},
  };
  for (const auto& c : cases) {
    auto match = AgentTargets::matchWindow(c.words, windows, 99);
    ASSERT_EQ(match.has_value(), c.id.has_value()) << c.words;
    if (match) {
      EXPECT_EQ(match->id, *c.id) << c.words;
    }
  }
  // Names come once each, in the order first met. Terminal and terminal both stay, because here
  // case does count.
  EXPECT_EQ(AgentTargets::windowApps(windows, 99),
            (std::vector<std::string>{"Terminal", "Safari", "Caf\u00E9", "terminal"}));
  EXPECT_EQ(AgentTargets::windowDescription(windows[2]), "Safari, \u201CStart Page\u201D");
  EXPECT_EQ(AgentTargets::windowDescription(window(9, std::nullopt, "")), "Unknown app");
}

TEST(AgentTargets, DisplayNumbers) {
  const std::vector<DisplayInfo> one{{7, {0, 0, 10, 10}, 1}};
  const std::vector<DisplayInfo> two{{7, {0, 0, 10, 10}, 1}, {8, {10, 0, 10, 10}, 1}};
  // Numbers are positions counted from 1, not ids: 2 picks the second display, whose id is 8.
  EXPECT_EQ(AgentTargets::display(2, two).id, 8u);
  EXPECT_EQ(thrownMessage([&] { AgentTargets::display(0, two); }), "There are 2 displays; use --screen 1 to 2.");
  EXPECT_EQ(thrownMessage([&] { AgentTargets::display(2, one); }), "There is 1 display; use --screen 1.");
}

TEST(AgentTargets, DestinationsNeverOverwrite) {
  const std::vector<std::string> images{"png", "jpg", "jpeg", "heic"};
  struct Case {
    std::optional<std::string> out;
    std::set<std::string> existing;
    std::string expected;
  };
  // A taken name gets a number before its extension, from 2 up until one is free. A path without
  // an extension gets the default one, and an accepted extension keeps its spelling, as in a.PNG.
  const Case cases[] = {
      {std::nullopt, {}, "/home/me/Desktop/Screenshot.png"},
      {"/tmp/shots/", {}, "/tmp/shots/Screenshot.png"},
      {"/tmp/shots/", {"/tmp/shots/Screenshot.png"}, "/tmp/shots/Screenshot 2.png"},
      {"/tmp/shots/", {"/tmp/shots/Screenshot.png", "/tmp/shots/Screenshot 2.png"}, "/tmp/shots/Screenshot 3.png"},
      {"/tmp/folder", {}, "/tmp/folder/Screenshot.png"},  // an existing folder
      {"/tmp/a.PNG", {}, "/tmp/a.PNG"},
      {"/tmp/a.png", {"/tmp/a.png"}, "/tmp/a 2.png"},
      {"/tmp/a", {}, "/tmp/a.png"},
      {"/a.jpeg", {}, "/a.jpeg"},
  };
  for (const auto& c : cases) {
    // Two callbacks stand for the disk: the first tells whether a path is a folder, the second
    // whether it is taken. Through the first, /tmp/folder counts as a folder without a final
    // slash.
    auto path = AgentTargets::destination(
        c.out, "/home/me/Desktop", "Screenshot", "png", images, [](const std::string& p) { return p == "/tmp/folder"; },
        [&](const std::string& p) { return c.existing.contains(p); });
    EXPECT_EQ(path, c.expected) << c.out.value_or("(none)");
  }
  // The sentence lists the extensions that were passed in, in their order.
  EXPECT_EQ(thrownMessage([&] {
              AgentTargets::destination("/tmp/a.gif", "/d", "S", "png", images, [](auto&) { return false; },
                                        [](auto&) { return false; });
            }),
            "--out must end in .png, .jpg, .jpeg, .heic, or be a folder.");
  EXPECT_EQ(AgentTargets::imageFormat("JPG"), ImageFormat::jpeg);
  EXPECT_EQ(AgentTargets::imageFormat("heic"), ImageFormat::heic);
  EXPECT_EQ(AgentTargets::imageFormat("gif"), std::nullopt);
}

TEST(AgentTargets, AgentTextHidesFindingsWhenRedacting) {
  const std::string text = "Mail me at someone@example.com today";
  EXPECT_EQ(AgentTargets::agentText(text, false), text);
  EXPECT_EQ(AgentTargets::agentText(text, true), "Mail me at [hidden] today");
}

}  // namespace
}  // namespace pictrove
