/*
 * Checks what a key press means while a settings row records a shortcut: cancel, clear, accept the
 * key, or reject it with a message. ShortcutRecording::press gets the key, the action whose row is
 * recording and the preferences, and looks for clashes among both the global shortcuts and the
 * catalogue actions. Escape and the delete keys have their special meaning only without modifiers.
 */
#include <gtest/gtest.h>

#include "Core/Settings/CapturePreferences.h"
#include "Core/Settings/ShortcutRecording.h"

namespace pictrove {
namespace {

using M = HotkeyModifiers;
using Kind = ShortcutRecording::Kind;

TEST(ShortcutRecording, WhatAKeyPressDoesWhileARowRecords) {
  CapturePreferences p;
  // Gives a catalogue action a known key, so that a clash in that table can be tested too.
  p.actions.hotkeys[ActionID::pasteAsMarkdown] = *Hotkey::parsing("ctrl+shift+y");
  struct Case {
    const char* name;
    const char* keys;  // stored form
    Kind kind;
    const char* message;
  } cases[] = {
      {"Esc alone cancels", "escape", Kind::cancel, ""},
      {"Backspace alone clears", "delete", Kind::clear, ""},
      {"Delete alone clears", "code117", Kind::clear, ""},
      {"Ctrl+Esc is a shortcut", "ctrl+escape", Kind::accept, ""},
      {"a letter alone needs a modifier", "a", Kind::reject,
       "A: Add Super, Ctrl or Alt so typing doesn't trigger it."},
      {"F5 alone is fine", "f5", Kind::accept, ""},
      {"another action's shortcut", "ctrl+shift+3", Kind::reject, "Ctrl+Shift+3: Already used for Capture Full Screen."},
      {"its own shortcut again", "ctrl+shift+4", Kind::accept, ""},
      {"a catalogue action's shortcut", "ctrl+shift+y", Kind::reject,
       "Ctrl+Shift+Y: Already used for Paste as Markdown in Actions."},
      {"a key another system holds is left to the grab", "shift+cmd+4", Kind::accept, ""},
      {"a new combination", "ctrl+option+5", Kind::accept, ""},
  };
  for (const Case& c : cases) {
    Hotkey key = *Hotkey::parsing(c.keys);
    // The recording row belongs to captureArea, so its present key, ctrl+shift+4, is accepted
    // again, while ctrl+shift+3 is refused as another action's.
    ShortcutRecording r = ShortcutRecording::press(key.keyCode, key.modifiers, HotkeyAction::captureArea, p);
    EXPECT_EQ(r.kind, c.kind) << c.name;
    EXPECT_EQ(r.message, c.message) << c.name;
    if (c.kind == Kind::accept) {
      EXPECT_EQ(r.hotkey, key) << c.name;
    }
  }
}

}  // namespace
}  // namespace pictrove
