/*
 * Checks with tables of cases how signals about screen access become an access state, and how that
 * state becomes the guide a person reads: title, message, steps and buttons. Signals go in through
 * access(), and guide() turns a state, a first-run flag and details of the desktop into text,
 * while launchGuide() decides whether a guide appears at launch at all. The tests share no state
 * and touch no real screen, since signals and window lists are written out by hand. Much of the
 * wording is compared exactly, so changing a sentence in the guide means changing it here too.
 */
#include <gtest/gtest.h>

#include "Core/Capture/PermissionGuide.h"

#include <regex>

namespace pictrove {
namespace {

using Access = ScreenRecordingAccess;
using Action = PermissionGuide::Action;

TEST(PermissionGuide, DecidesTheAccessState) {
  struct Case {
    const char* name;
    // Filled by position: preflight, the test capture's result (empty when none ran), whether
    // access was asked for, whether it was missing at launch, and whether other applications'
    // titles are visible. Reordering the booleans in the struct would still compile and silently
    // change what the rows mean.
    ScreenRecordingSignals signals;
    Access access;
    // In these rows it is true exactly when preflight is false and access has been asked for. The
    // never-asked row has visible titles and still expects false.
    bool mayVerify;
  };
  // Preflight outranks a failed capture, and a test capture that worked is enough without
  // preflight. Starting from {false, false, true, true, true}, which needs a relaunch, an empty
  // capture result, a false fourth signal or a false fifth one each turns the answer into denied.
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
  // In the second row each window fails for one reason: process 100 is our own, two owners are
  // excluded by name, layer 25 isn't the ordinary layer 0, and an empty title counts as little as
  // an absent one. In the third, one titled window is enough, although an untitled one comes
  // before it.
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
    // The count for a later guide; the granted guide has no steps on the first run.
    std::size_t steps;
    std::vector<Action> actions;
  };
  const Case cases[] = {
      {Access::notAsked, "Pictrove needs to see your screen", 3, {Action::requestAccess, Action::openSystemSettings}},
      {Access::denied, "Pictrove can't read the screen", 3, {Action::openSystemSettings, Action::relaunch}},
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
      // Copying the title lets one comparison cover the rest of the guide. Without it the
      // not-asked row would fail, as its first-run title is "Welcome to Pictrove".
      first.title = later.title;
      EXPECT_EQ(first, later) << c.title;
    }
    // A true second argument means no guide at launch, whatever the state. Its sense is opposite
    // to the flag of guide(): false here yields the first-run guide, as the checks after the loop
    // show.
    EXPECT_EQ(PermissionGuide::launchGuide(c.access, true), std::nullopt);
  }
  EXPECT_EQ(PermissionGuide::guide(Access::notAsked, true).title, "Welcome to Pictrove");
  EXPECT_EQ(PermissionGuide::launchGuide(Access::notAsked, false)->title, "Welcome to Pictrove");
  EXPECT_EQ(PermissionGuide::launchGuide(Access::granted, false), PermissionGuide::guide(Access::granted, true));
  EXPECT_EQ(PermissionGuide::guide(Access::granted, false).steps[0],
            "Take a capture with Ctrl+Shift+3 and look at it in History.");
  EXPECT_EQ(PermissionGuide::guide(Access::notAsked, false).steps[0],
            "Click \"Allow Screen Sharing\", or \"Check Again\" once you've allowed it.");
  // An X server has no privacy setting to send the person to.
  PermissionGuide denied = PermissionGuide::guide(Access::denied, false);
  // Message and steps are joined so that one search covers all the text a person reads.
  std::string all = denied.message;
  for (const std::string& step : denied.steps) all += " " + step;
  for (const char* missing : {"privacy", "Screen Sharing", "Turn on Pictrove"})
    EXPECT_EQ(all.find(missing), std::string::npos) << missing;
  EXPECT_EQ(denied.steps[1], "Click \"Check Again\".");
}

TEST(PermissionGuide, TheLastGuideOfTheFirstRunSaysWhereFilesGo) {
  struct Case {
    SaveFolders savedIn;
    std::string ending;
  };
  // Two different folders are each named, equal ones share a "Captures" sentence, and empty ones
  // leave the hint about Settings. A path under the home folder is shortened, so /home/ann/Shots
  // reads ~/Shots, while /srv/shots lies outside it and stays whole.
  const Case cases[] = {
      {{"/home/ann/Pictures/Screenshots", "/home/ann/Videos/Screencasts"},
       " Screenshots are saved in ~/Pictures/Screenshots and recordings in ~/Videos/Screencasts."},
      {{"/home/ann/Shots", "/home/ann/Shots"}, " Captures are saved in ~/Shots."},
      {{"/srv/shots", "/srv/shots"}, " Captures are saved in /srv/shots."},
      {{}, " You can change these in Settings."},
  };
  for (const Case& c : cases) {
    auto guide = PermissionGuide::launchGuide(Access::granted, false, c.savedIn, "/home/ann");
    // Ends the test on an empty optional, before the next line dereferences it.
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
  // The loop passes false as the first-run flag, yet granted is titled "You're all set" here too.
  // Not-asked has a single button, where the guide without a desktop argument also offers
  // openSystemSettings.
  const Case cases[] = {
      {Access::notAsked, "Pictrove needs to see your screen", {Action::requestAccess}},
      {Access::denied, "Screenshots are turned off", {Action::openSystemSettings}},
      {Access::granted, "You're all set", {Action::done}},
  };
  for (const auto& c : cases) {
    // The empty braces mean no save folders and no home folder; they are needed to reach the
    // desktop parameter behind them.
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
  // Plasma and sway ask nobody: the welcome doesn't promise a question.
  EXPECT_EQ(first.steps[1], "If your desktop asks whether Pictrove may take screenshots, choose Allow.");
  EXPECT_EQ(first.message.find("asks you once"), std::string::npos) << first.message;
  // GNOME's extension is named on GNOME alone: Plasma's panel has a tray.
  using Tray = PermissionGuide::Tray;
  // Comparing each search result with named checks both directions: the words must be there for
  // gnomeTopBar and missing for panel. The advice to open Pictrove again is expected with either
  // tray.
  for (auto [tray, named] : {std::pair{Tray::gnomeTopBar, true}, std::pair{Tray::panel, false}}) {
    PermissionGuide welcome = *PermissionGuide::launchGuide(Access::notAsked, false, {}, {}, wayland, {}, tray);
    EXPECT_EQ(welcome.steps[2].find("AppIndicator") != std::string::npos, named) << welcome.steps[2];
    EXPECT_EQ(welcome.steps[2].find("top bar") != std::string::npos, named) << welcome.steps[2];
    EXPECT_NE(PermissionGuide::guide(Access::granted, true, {}, {}, wayland, {}, tray)
                  .message.find("open Pictrove again from your applications"),
              std::string::npos);
  }
  // A refusal the desktop remembers is undone by asking again, which the
  // guide's one button does: no command for the person to type.
  PermissionGuide denied = PermissionGuide::guide(Access::denied, false, {}, {}, wayland);
  EXPECT_EQ(denied.steps[0], "Click \"Ask Again\". Pictrove has your desktop forget that answer and ask once more.");
  // The action is openSystemSettings on both desktops and only its label differs, so a step that
  // quotes a button has to match the label buttonTitle() gives for that desktop.
  EXPECT_EQ(PermissionGuide::buttonTitle(denied.actions[0], wayland), "Ask Again");
  EXPECT_EQ(PermissionGuide::buttonTitle(Action::openSystemSettings, PermissionGuide::Desktop::x11), "Check Again");
  EXPECT_EQ(denied.message.find("gdbus"), std::string::npos);
  for (const std::string& step : denied.steps) EXPECT_EQ(step.find("gdbus"), std::string::npos) << step;
}

// The welcome's words about the shortcuts: where its first button adds them
// to the desktop's own bindings it says so and where they go again; once it
// is done it lists keys only where pressing them works, else the commands
// to bind.
TEST(PermissionGuide, TheWelcomeListsOnlyShortcutsThatWork) {
  using Desktop = PermissionGuide::Desktop;
  // In order: whether the first button adds the shortcuts, the name of the place they go to, the
  // way to remove them there, and the lines to bind by hand. The two texts appear word for word in
  // the first step checked below.
  const GuideShortcuts added{true, "GNOME's keyboard shortcuts", "Settings, Keyboard, Custom Shortcuts", {}};
  const GuideShortcuts byHand{false, {}, {}, {"bindsym Ctrl+Shift+4 exec '/b/Helpers/pictrove-intent' CaptureArea",
                                              "bindsym Ctrl+Shift+3 exec '/b/Helpers/pictrove-intent' CaptureFullScreen"}};

  PermissionGuide welcome = *PermissionGuide::launchGuide(Access::notAsked, false, {}, {}, Desktop::wayland, added);
  EXPECT_EQ(welcome.steps[0],
            "Click \"Allow Screen Sharing\". It also adds Pictrove's capture shortcuts to GNOME's keyboard shortcuts; "
            "remove them there (Settings, Keyboard, Custom Shortcuts) or in Pictrove's Settings, Shortcuts.");
  EXPECT_EQ(PermissionGuide::guide(Access::notAsked, true, {}, {}, Desktop::wayland).steps[0],
            "Click \"Allow Screen Sharing\".");

  // GNOME's bindings run the capture shortcuts only, with the person's keys.
  // Plasma takes the keys, but withholds what element and scrolling captures need.
  GuideShortcuts plasma;
  // This costs the Plasma row two keys: it lacks Shift+Super+E and Shift+Super+S and otherwise
  // equals the X11 row.
  plasma.withheld = {HotkeyAction::captureElement, HotkeyAction::captureScrolling};
  GuideShortcuts bound = added;
  // Area capture has Ctrl+Alt+4 here but Ctrl+Shift+4 in the X11 row, so the GNOME row passes only
  // if the guide prints the bound key instead of the usual one.
  bound.runByDesktop = {{HotkeyAction::captureArea, *Hotkey::parsing("ctrl+alt+4")},
                        {HotkeyAction::recordScreen, *Hotkey::parsing("ctrl+shift+6")}};
  struct Case {
    const char* name;
    Desktop desktop;
    GuideShortcuts shortcuts;
    std::vector<std::string> keys;  // the keys its sentences name, in order
  } cases[] = {
      {"X11, keys held", Desktop::x11, {},
       {"Ctrl+Shift+4", "Ctrl+Shift+5", "Ctrl+Shift+3", "Ctrl+Shift+2", "Ctrl+Shift+6", "Shift+Super+A",
        "Shift+Super+H", "Shift+Super+E", "Shift+Super+S", "Shift+Super+O", "Ctrl+Shift+1", "Shift+Super+M",
        "Shift+Super+C", "Shift+Super+X"}},
      {"GNOME, some run by its bindings", Desktop::wayland, bound, {"Ctrl+Alt+4", "Ctrl+Shift+6"}},
      {"Plasma, keys taken", Desktop::wayland, plasma,
       {"Ctrl+Shift+4", "Ctrl+Shift+5", "Ctrl+Shift+3", "Ctrl+Shift+2", "Ctrl+Shift+6", "Shift+Super+A",
        "Shift+Super+H", "Shift+Super+O", "Ctrl+Shift+1", "Shift+Super+M", "Shift+Super+C", "Shift+Super+X"}},
      {"sway", Desktop::wayland, byHand, {}},
  };
  // One or more modifiers, each with its plus sign, then the key, so "Shift+Super+A" is a single
  // match.
  const std::regex key(R"((?:(?:Ctrl|Alt|Shift|Super)\+)+\w+)");
  for (const Case& c : cases) {
    // A message without a newline is kept whole, because find() then returns npos.
    std::string message = PermissionGuide::guide(Access::granted, true, {}, {}, c.desktop, c.shortcuts).message;
    // The lines to bind name keys too: only the sentences before them count.
    const std::string sentences = message.substr(0, message.find('\n'));
    // Mentions are collected in order and with repeats, so a key named twice fails the comparison
    // just as a missing one does.
    std::vector<std::string> named;
    // The iterator refers to both the string and the regex, so both must be named objects that
    // outlive the loop.
    for (auto it = std::sregex_iterator(sentences.begin(), sentences.end(), key); it != std::sregex_iterator(); ++it)
      named.push_back(it->str());
    EXPECT_EQ(named, c.keys) << c.name << ": " << message;
    // Each line to bind must stand alone between two newlines, so the message needs a line break
    // after the last one as well.
    for (const std::string& line : c.shortcuts.toBind)
      EXPECT_NE(message.find("\n" + line + "\n"), std::string::npos) << c.name << ": " << message;
  }
  // What Settings withholds there is never said to work once turned on.
  const std::string onPlasma = PermissionGuide::guide(Access::granted, true, {}, {}, Desktop::wayland, plasma).message;
  // The match spans whole sentences, from the end of the one about History to the start of the
  // next, so a withheld action slipped in between would break it.
  EXPECT_NE(onPlasma.find(" for History. Shift+Super+O (Capture Text), Ctrl+Shift+1 (the capture bar), Shift+Super+M "
                          "(pixel ruler) and Shift+Super+C (color picker) work once you turn them on in Settings, "
                          "Capture. Shift+Super+X explains"),
            std::string::npos)
      << onPlasma;
  EXPECT_EQ(onPlasma.find("Element captures"), std::string::npos) << onPlasma;
}

}  // namespace
}  // namespace pictrove
