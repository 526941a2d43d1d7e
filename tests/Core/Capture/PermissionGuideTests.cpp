#include <gtest/gtest.h>

#include "Core/Capture/PermissionGuide.h"

namespace pictrove {
namespace {

using Access = ScreenRecordingAccess;
using Action = PermissionGuide::Action;

TEST(PermissionGuide, DecidesTheAccessState) {
  struct Case {
    const char* name;
    ScreenRecordingSignals signals;
    Access access;
    bool mayVerify;
  };
  const Case cases[] = {
      {"preflight", {true, std::nullopt, false, false, false}, Access::granted, false},
      {"preflight wins over a failed capture", {true, false, true, true, true}, Access::granted, false},
      {"test capture worked", {false, true, true, true, true}, Access::granted, true},
      {"titles visible, capture failed", {false, false, true, true, true}, Access::grantedNeedsRelaunch, true},
      {"titles visible, no test capture, asked", {false, std::nullopt, true, true, true}, Access::denied, true},
      {"titles visible, no test capture, never asked", {false, std::nullopt, false, true, true}, Access::notAsked,
       false},
      {"not missing at launch", {false, false, true, false, true}, Access::denied, true},
      {"titles hidden", {false, false, true, true, false}, Access::denied, true},
      {"nothing known", {}, Access::notAsked, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PermissionGuide::access(c.signals), c.access) << c.name;
    EXPECT_EQ(PermissionGuide::mayVerifyCapture(c.signals), c.mayVerify) << c.name;
  }
}

TEST(PermissionGuide, SeesOtherApplicationsTitles) {
  using W = ScreenRecordingSignals::WindowInfo;
  constexpr std::int32_t own = 100;
  struct Case {
    const char* name;
    std::vector<W> windows;
    bool expected;
  };
  const Case cases[] = {
      {"empty list", {}, false},
      {"own windows, the dock, menu-bar extras and untitled windows",
       {{own, "Pictrove", 0, "Settings"}, {5, "Dock", 0, "Dock"}, {6, "SystemUIServer", 0, "Clock"},
        {7, "Editor", 25, "Status"}, {8, "Editor", 0, ""}, {9, "Editor", 0, std::nullopt}},
       false},
      {"another application's titled window", {{8, "Editor", 0, ""}, {9, "Editor", 0, "notes.txt"}}, true},
      {"owner names match exactly", {{5, "dock", 0, "Dock"}}, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScreenRecordingSignals::otherAppTitlesVisibleIn(c.windows, own), c.expected) << c.name;
}

TEST(PermissionGuide, GivesAGuideForEveryState) {
  struct Case {
    Access access;
    const char* title;
    std::size_t steps;
    std::vector<Action> actions;
  };
  const Case cases[] = {
      {Access::notAsked, "Pictrove needs to see your screen", 3, {Action::requestAccess, Action::openSystemSettings}},
      {Access::denied, "Screen sharing is turned off", 3, {Action::openSystemSettings, Action::relaunch}},
      {Access::grantedNeedsRelaunch, "Almost there", 2, {Action::relaunch}},
      {Access::granted, "Pictrove can see your screen", 3, {Action::done}},
  };
  for (const auto& c : cases) {
    auto later = PermissionGuide::guide(c.access, false);
    auto first = PermissionGuide::guide(c.access, true);
    EXPECT_EQ(later.title, c.title);
    EXPECT_EQ(later.steps.size(), c.steps) << c.title;
    EXPECT_EQ(later.actions, c.actions) << c.title;
    // Only the not-asked title depends on the first run, and the granted
    // guide, which welcomes at first and is help about the permission later.
    if (c.access == Access::granted) {
      EXPECT_EQ(first.title, "You're all set");
      EXPECT_TRUE(first.steps.empty());
      EXPECT_EQ(first.actions, c.actions);
    } else {
      first.title = later.title;
      EXPECT_EQ(first, later) << c.title;
    }
    EXPECT_EQ(PermissionGuide::launchGuide(c.access, true), std::nullopt);
  }
  EXPECT_EQ(PermissionGuide::guide(Access::notAsked, true).title, "Welcome to Pictrove");
  EXPECT_EQ(PermissionGuide::launchGuide(Access::notAsked, false)->title, "Welcome to Pictrove");
  EXPECT_EQ(PermissionGuide::launchGuide(Access::granted, false), PermissionGuide::guide(Access::granted, true));
  EXPECT_EQ(PermissionGuide::guide(Access::granted, false).steps[0],
            "Take a capture with Ctrl+Shift+3 and look at it in History.");
  EXPECT_EQ(PermissionGuide::guide(Access::notAsked, false).steps[0],
            "Click \"Allow Screen Sharing\", or \"Check Again\" once you've allowed it.");
  EXPECT_EQ(PermissionGuide::guide(Access::denied, false).steps[1],
            "Turn on Pictrove. If it's already on, turn it off and on again.");
}

TEST(PermissionGuide, TheLastGuideOfTheFirstRunSaysWhereFilesGo) {
  struct Case {
    SaveFolders savedIn;
    std::string ending;
  };
  const Case cases[] = {
      {{"/home/ann/Pictures/Screenshots", "/home/ann/Videos/Screencasts"},
       " Screenshots are saved in ~/Pictures/Screenshots and recordings in ~/Videos/Screencasts."},
      {{"/home/ann/Shots", "/home/ann/Shots"}, " Captures are saved in ~/Shots."},
      {{"/srv/shots", "/srv/shots"}, " Captures are saved in /srv/shots."},
      {{}, " You can change these in Settings."},
  };
  for (const Case& c : cases) {
    auto guide = PermissionGuide::launchGuide(Access::granted, false, c.savedIn, "/home/ann");
    ASSERT_TRUE(guide);
    EXPECT_TRUE(guide->message.ends_with(c.ending)) << guide->message;
    // Only the welcome names them.
    EXPECT_EQ(PermissionGuide::guide(Access::notAsked, true, c.savedIn, "/home/ann").message,
              PermissionGuide::guide(Access::notAsked, true).message);
  }
}

// On Wayland the desktop's own question is the permission step, in the
// person's words, and the guide says where the tray menu is.
TEST(PermissionGuide, OnWaylandTheDesktopAsks) {
  const auto wayland = PermissionGuide::Desktop::wayland;
  struct Case {
    Access access;
    const char* title;
    std::vector<Action> actions;
  };
  const Case cases[] = {
      {Access::notAsked, "Pictrove needs to see your screen", {Action::requestAccess}},
      {Access::denied, "Screenshots are turned off", {Action::requestAccess}},
      {Access::granted, "You're all set", {Action::done}},
  };
  for (const auto& c : cases) {
    PermissionGuide guide = PermissionGuide::guide(c.access, false, {}, {}, wayland);
    EXPECT_EQ(guide.title, c.title);
    EXPECT_EQ(guide.actions, c.actions) << c.title;
    std::string all = guide.message;
    for (const std::string& step : guide.steps) all += " " + step;
    for (const char* macWord : {"macOS", "Mac", "System Settings", "menu bar"})
      EXPECT_EQ(all.find(macWord), std::string::npos) << c.title << ": " << macWord;
  }
  PermissionGuide first = *PermissionGuide::launchGuide(Access::notAsked, false, {}, {}, wayland);
  EXPECT_EQ(first.title, "Welcome to Pictrove");
  EXPECT_EQ(first.steps[1], "Your desktop asks whether Pictrove may take screenshots: choose Allow.");
  EXPECT_NE(first.steps[2].find("AppIndicator"), std::string::npos);
  EXPECT_NE(PermissionGuide::guide(Access::granted, true, {}, {}, wayland)
                .message.find("open Pictrove again from your applications"),
            std::string::npos);
}

}  // namespace
}  // namespace pictrove
