/*
 * Checks how capture shortcuts become key bindings for the desktop, lines to add by hand, and
 * later changes to bindings the desktop already holds. Hotkeys parsed from stored strings go into
 * DesktopShortcuts, and ids, names, key spellings and commands are compared literally. The follow
 * tests fill a fake store with what wanted() gave for an earlier map, so follow() has to recognise
 * those bindings as its own and see when nothing differs.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "App/Shortcuts/DesktopShortcuts.h"
#include "Core/Settings/CapturePreferences.h"
#include "Platform/Fake/FakeDesktopKeyBindings.h"

namespace pictrove {
namespace {

// The expected commands below spell this path out in single quotes, so changing it here means
// changing those strings too.
const std::string forwarder = "/opt/Pictrove/Helpers/pictrove-intent";

// The parsed result is dereferenced unchecked, so pass only strings that parse.
Hotkey key(const char* stored) { return *Hotkey::parsing(stored); }

// Every shortcut with a key the desktop can name gets a binding: the
// launcher's action where there is one, else the forwarder's --shortcut.
TEST(DesktopShortcuts, OneBindingPerShortcut) {
  std::map<HotkeyAction, Hotkey> hotkeys{{HotkeyAction::captureFullScreen, key("ctrl+shift+3")},
                                         {HotkeyAction::captureArea, key("ctrl+shift+4")},
                                         {HotkeyAction::showHistory, key("ctrl+shift+h")},
                                         {HotkeyAction::captureWindow, key("cmd+code106")}};
  auto bindings = DesktopShortcuts::wanted(hotkeys, forwarder);
  // Four shortcuts go in and three bindings come out: cmd+code106 is the one dropped, as a bare
  // key code gives no name to write.
  ASSERT_EQ(bindings.size(), 3u);
  EXPECT_EQ(bindings[0], (DesktopKeyBindings::Binding{"captureArea", "Pictrove: Capture Area", "<Control><Shift>4",
                                                      "'/opt/Pictrove/Helpers/pictrove-intent' CaptureArea"}));
  EXPECT_EQ(bindings[1].id, "captureFullScreen");
  EXPECT_EQ(bindings[1].keys, "<Control><Shift>3");
  EXPECT_EQ(bindings[2], (DesktopKeyBindings::Binding{"showHistory", "Pictrove: Show History", "<Control><Shift>h",
                                                      "'/opt/Pictrove/Helpers/pictrove-intent' --shortcut showHistory"}));

  // With true each line is a complete bindsym command; with false, as further down, it is only the
  // keys, a colon and the command. Both spell keys as Ctrl+Shift+4, not the <Control><Shift>4 of
  // the bindings, and both skip the unnamed key.
  EXPECT_EQ(DesktopShortcuts::byHand(hotkeys, forwarder, true),
            (std::vector<std::string>{"bindsym Ctrl+Shift+4 exec '/opt/Pictrove/Helpers/pictrove-intent' CaptureArea",
                                      "bindsym Ctrl+Shift+3 exec '/opt/Pictrove/Helpers/pictrove-intent' CaptureFullScreen",
                                      "bindsym Ctrl+Shift+h exec '/opt/Pictrove/Helpers/pictrove-intent' --shortcut "
                                      "showHistory"}));
  EXPECT_EQ(DesktopShortcuts::byHand(std::map<HotkeyAction, Hotkey>{{HotkeyAction::captureArea, key("ctrl+shift+4")}},
                                     forwarder, false),
            std::vector<std::string>{"Ctrl+Shift+4: '/opt/Pictrove/Helpers/pictrove-intent' CaptureArea"});
}

// The catalogue actions' own shortcuts that the settings bind get a binding
// each, running the forwarder's --action, after the global ones; one whose
// key a global shortcut already has gets none, as it gets no key of ours.
TEST(DesktopShortcuts, TheActionsOwnShortcutsAreBoundToo) {
  CapturePreferences p;
  // No key is set here for deleteLastCapture or pasteAsMarkdown, so the ones found below come from
  // the preferences' own defaults.
  p.deleteLastCapture = p.smartPaste = true;
  p.actions.hotkeys[ActionID::commandPalette] = key("ctrl+shift+4");  // Capture Area's
  const DesktopShortcuts::Keys keys = DesktopShortcuts::Keys::of(p, {});
  EXPECT_FALSE(keys.commands.count(ActionID::commandPalette));
  ASSERT_TRUE(keys.commands.count(ActionID::deleteLastCapture));
  ASSERT_TRUE(keys.commands.count(ActionID::pasteAsMarkdown));
  // Looking bindings up by id keeps these checks independent of where the global shortcuts end and
  // the actions begin.
  std::map<std::string, DesktopKeyBindings::Binding> byId;
  for (const auto& b : DesktopShortcuts::wanted(keys, forwarder)) byId.emplace(b.id, b);
  ASSERT_TRUE(byId.count("action-deleteLastCapture"));
  EXPECT_EQ(byId.at("action-deleteLastCapture").command,
            "'/opt/Pictrove/Helpers/pictrove-intent' --action deleteLastCapture");
  EXPECT_EQ(byId.at("action-deleteLastCapture").name, "Pictrove: Delete Last Capture");
  EXPECT_EQ(byId.at("action-deleteLastCapture").keys, "<Control><Shift>BackSpace");
  ASSERT_TRUE(byId.count("action-pasteAsMarkdown"));
  EXPECT_EQ(byId.at("action-pasteAsMarkdown").command, "'/opt/Pictrove/Helpers/pictrove-intent' --action pasteAsMarkdown");
  EXPECT_FALSE(byId.count("action-commandPalette"));
  // The lines sway takes, the actions' among them.
  const std::vector<std::string> lines = DesktopShortcuts::byHand(keys, forwarder, true);
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "bindsym Ctrl+Shift+BackSpace exec '/opt/Pictrove/Helpers/pictrove-intent' --action "
                       "deleteLastCapture"),
            1);
  // Switched off, they go from the desktop's bindings.
  p.deleteLastCapture = false;
  EXPECT_FALSE(DesktopShortcuts::Keys::of(p, {}).commands.count(ActionID::deleteLastCapture));
}

// Ours follow the shortcuts once added; nothing is ever added unasked.
TEST(DesktopShortcuts, FollowChangesOnlyWhatWasAdded) {
  std::map<HotkeyAction, Hotkey> before{{HotkeyAction::captureFullScreen, key("ctrl+shift+3")},
                                        {HotkeyAction::captureArea, key("ctrl+shift+4")}};
  struct Case {
    const char* name;
    bool added;
    std::map<HotkeyAction, Hotkey> after;
    std::vector<std::string> heldKeys;  // of ours afterwards, in order
    // Counts writes to the store, not bindings changed: clearing both shortcuts is still 1 write,
    // and an unchanged set is 0.
    int writes;
  } cases[] = {
      {"never added", false, {{HotkeyAction::captureArea, key("ctrl+alt+4")}}, {}, 0},
      {"a key changed", true,
       {{HotkeyAction::captureFullScreen, key("ctrl+shift+3")}, {HotkeyAction::captureArea, key("ctrl+alt+4")}},
       {"<Control><Alt>4", "<Control><Shift>3"}, 1},
      {"a shortcut cleared", true, {{HotkeyAction::captureFullScreen, key("ctrl+shift+3")}}, {"<Control><Shift>3"}, 1},
      {"every shortcut cleared", true, {}, {}, 1},
      {"unchanged", true, before, {"<Control><Shift>4", "<Control><Shift>3"}, 0},
  };
  for (const Case& c : cases) {
    FakeDesktopKeyBindings bindings;
    // Holding bindings already is what marks them as added. With an empty store follow() must
    // write nothing, even though the map has a shortcut.
    if (c.added) bindings.held = DesktopShortcuts::wanted(before, forwarder);
    // No value means success; a failure comes back as its message.
    EXPECT_EQ(DesktopShortcuts::follow(bindings, c.after, forwarder), std::nullopt) << c.name;
    std::vector<std::string> keys;
    for (const auto& b : bindings.held) keys.push_back(b.keys);
    EXPECT_EQ(keys, c.heldKeys) << c.name;
    EXPECT_EQ(bindings.writes, c.writes) << c.name;
  }
  // The empty map differs from the two held bindings, so a write is tried, and the store's refusal
  // must reach the caller word for word.
  FakeDesktopKeyBindings refusing;
  refusing.held = DesktopShortcuts::wanted(before, forwarder);
  refusing.refusal = "No writing here.";
  EXPECT_EQ(DesktopShortcuts::follow(refusing, {}, forwarder), "No writing here.");
}

}  // namespace
}  // namespace pictrove
