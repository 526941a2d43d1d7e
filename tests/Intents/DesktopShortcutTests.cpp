/*
 * Checks what a desktop needs to bind a stored hotkey: the key's name for GNOME and for Sway, the
 * launcher intent behind a hotkey action, and the command line to run. That command goes through a
 * real shell, so the test judges the words that come out and not the way they are quoted.
 */
#include <gtest/gtest.h>

#include "Intents/DesktopShortcut.h"
#include "tests/Support/ProgramRun.h"

namespace pictrove {
namespace {

TEST(DesktopShortcut, KeysAsGnomeAndSwayNameThem) {
  // The modifiers are renamed for each desktop: "option+cmd+space" becomes Alt and Super for
  // GNOME, Mod1 and Mod4 for Sway. Punctuation goes by name, so "/" is slash.
  struct Case {
    const char* stored;
    // Null where the key has no name to give: code106 parses as a hotkey, yet neither desktop gets
    // a binding for it.
    std::optional<std::string> gnome, sway;
  } cases[] = {
      {"ctrl+shift+4", "<Control><Shift>4", "Ctrl+Shift+4"},
      {"option+cmd+space", "<Alt><Super>space", "Mod1+Mod4+space"},
      {"ctrl+shift+f9", "<Control><Shift>F9", "Ctrl+Shift+F9"},
      {"ctrl+option+/", "<Control><Alt>slash", "Ctrl+Mod1+slash"},
      {"shift+cmd+[", "<Shift><Super>bracketleft", "Shift+Mod4+bracketleft"},
      {"ctrl+escape", "<Control>Escape", "Ctrl+Escape"},
      {"shift+print", "<Shift>Print", "Shift+Print"},
      {"cmd+code106", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    auto hotkey = Hotkey::parsing(c.stored);
    ASSERT_TRUE(hotkey) << c.stored;
    EXPECT_EQ(DesktopShortcut::gnomeAccelerator(*hotkey), c.gnome) << c.stored;
    EXPECT_EQ(DesktopShortcut::swayKeys(*hotkey), c.sway) << c.stored;
  }
}

TEST(DesktopShortcut, TheLauncherActionsOfTheCaptureShortcuts) {
  // The loop visits every HotkeyAction, and one missing here must have no intent, so a new
  // launcher action needs a row. recordScreen maps to the toggling StartOrStopRecording, because
  // RecordScreen takes a value and has no launcher shortcut.
  std::map<HotkeyAction, std::string> expected{{HotkeyAction::captureArea, "CaptureArea"},
                                               {HotkeyAction::captureWindow, "CaptureWindow"},
                                               {HotkeyAction::captureFullScreen, "CaptureFullScreen"},
                                               {HotkeyAction::captureSameArea, "CaptureSameAreaAgain"},
                                               {HotkeyAction::recordScreen, "StartOrStopRecording"}};
  for (HotkeyAction action : allCases<HotkeyAction>()) {
    const AppIntent* intent = DesktopShortcut::intentFor(action);
    auto it = expected.find(action);
    if (it == expected.end()) {
      EXPECT_EQ(intent, nullptr) << toString(action);
      continue;
    }
    ASSERT_NE(intent, nullptr) << toString(action);
    EXPECT_EQ(intent->method, it->second);
    // Every one is a launcher action, which the application takes as --intent.
    EXPECT_TRUE(intent->shortcut.has_value());
  }
}

// The shell reads the command back as the forwarder's path whatever it
// holds, then the action: the launcher's, else --shortcut and its name.
TEST(DesktopShortcut, TheCommandIsReadBackWordForWord) {
  const AppIntent* intent = DesktopShortcut::intentFor(HotkeyAction::captureFullScreen);
  ASSERT_NE(intent, nullptr);
  for (std::string forwarder :
       {"/opt/Pictrove/Helpers/pictrove-intent", "/home/a b/it's \"here\"/$HOME;`x`/Helpers/pictrove-intent"}) {
    // The command stands unquoted in the loop's list, so the shell splits it and strips its
    // quoting as it would when running it, then prints one word a line.
    auto words = [](const std::string& command) {
      return runProgram("/bin/sh", {"-c", "for w in " + command + "; do printf '%s\\n' \"$w\"; done"}).out;
    };
    EXPECT_EQ(words(DesktopShortcut::command(forwarder, *intent)), forwarder + "\nCaptureFullScreen\n");
    // Given the action instead of the intent, command() yields the same words when a launcher
    // intent exists; pickColor has none and takes the --shortcut form.
    EXPECT_EQ(words(DesktopShortcut::command(forwarder, HotkeyAction::captureFullScreen)),
              forwarder + "\nCaptureFullScreen\n");
    EXPECT_EQ(words(DesktopShortcut::command(forwarder, HotkeyAction::pickColor)),
              forwarder + "\n--shortcut\npickColor\n");
  }
}

}  // namespace
}  // namespace pictrove
