/*
 * Covers the editor's decisions that need no window: the shortcut texts, what Escape does, when
 * closing asks first, which files count as saved, and where a save goes and what it reports. The
 * functions take the state they need as arguments, so each table row is a complete situation.
 */
#include <gtest/gtest.h>

#include "Core/Annotation/EditorKeys.h"
#include "Core/Annotation/EditorShortcut.h"

namespace pictrove {
namespace {

// The key texts are shown to users, so they are compared literally; in "Ctrl++" the second plus is
// the key itself.
TEST(EditorShortcut, TitlesKeysAndCommands) {
  EXPECT_EQ(keys(EditorShortcut::chooseTool), "V A R T H B N C");
  EXPECT_EQ(keys(EditorShortcut::close), "Esc or Ctrl+W");
  EXPECT_EQ(keys(EditorShortcut::redo), "Ctrl+Shift+Z");
  EXPECT_EQ(keys(EditorShortcut::zoomIn), "Ctrl++");
  EXPECT_EQ(title(EditorShortcut::saveAs), "Save As\u2026");
  int commands = 0;
  for (auto shortcut : allCases<EditorShortcut>()) {
    EXPECT_FALSE(title(shortcut).empty());
    EXPECT_FALSE(keys(shortcut).empty());
    // A true result adds one, so this counts the commands. A new shortcut that is a command
    // changes the total expected below.
    commands += isCommand(shortcut);
  }
  EXPECT_EQ(commands, 9);
  EXPECT_TRUE(isCommand(EditorShortcut::zoomToFit));
  EXPECT_FALSE(isCommand(EditorShortcut::deleteSelection));
}

// Text editing takes Escape first, even while cropping with something selected. A crop or a
// selection is cancelled next, and only with none of these does the editor close.
TEST(EditorKeys, EscapeAndClosing) {
  struct Case { bool editing, cropping, selected; EditorEscapeOutcome outcome; };
  const Case cases[] = {
      {true, true, true, EditorEscapeOutcome::endTextEditing},
      {false, true, false, EditorEscapeOutcome::cancel},
      {false, false, true, EditorEscapeOutcome::cancel},
      {false, false, false, EditorEscapeOutcome::close},
  };
  for (const auto& c : cases) EXPECT_EQ(EditorKeys::escape(c.editing, c.cropping, c.selected), c.outcome);
  EXPECT_TRUE(EditorKeys::asksBeforeClosing(true, true));
  EXPECT_FALSE(EditorKeys::asksBeforeClosing(true, false));
  EXPECT_FALSE(EditorKeys::asksBeforeClosing(false, true));
}

// A capture is unsaved when it lies inside either folder. Paths are compared by whole components
// after ".." is resolved, so History2 isn't taken for History, and a trailing slash on the folder
// makes no difference.
TEST(EditorKeys, SavedCaptures) {
  const std::filesystem::path holding = "/run/user/1000/pictrove/Pictrove Held";
  const std::filesystem::path history = "/home/me/.local/share/Pictrove/History/";
  struct Case { const char* file; bool saved; };
  const Case cases[] = {
      {"/run/user/1000/pictrove/Pictrove Held/Shot.png", false},
      {"/home/me/.local/share/Pictrove/History/Shot.png", false},
      {"/home/me/.local/share/Pictrove/History/../History/Shot.png", false},
      {"/home/me/.local/share/Pictrove/Shot.png", true},  // beside the history folder
      {"/home/me/.local/share/Pictrove/History", true},   // the folder itself is not inside
      {"/home/me/.local/share/Pictrove/History2/Shot.png", true},
      {"/home/me/Desktop/Shot.png", true},
  };
  for (const auto& c : cases) EXPECT_EQ(EditorKeys::isSavedCapture(c.file, holding, history), c.saved) << c.file;
}

TEST(EditorKeys, SaveTargetsAndNotes) {
  // Both "Shot.png" and "Shot 2.png" count as taken, so the first free name is "Shot 3.png". With
  // a file to write back to, that path is used and the folder and name are ignored.
  auto taken = [](const std::string& name) { return name == "Shot.png" || name == "Shot 2.png"; };
  EXPECT_EQ(EditorKeys::saveTarget(std::nullopt, "/home/me/Desktop", "Shot", "png", taken),
            (EditorSaveTarget{EditorSaveTarget::Kind::newFile, "/home/me/Desktop/Shot 3.png"}));
  EXPECT_EQ(EditorKeys::saveTarget(std::filesystem::path("/a/Old.png"), "/home/me/Desktop", "Shot", "png", taken),
            (EditorSaveTarget{EditorSaveTarget::Kind::writeBack, "/a/Old.png"}));

  // The folder is normalised before it is compared with home, so "Desktop/.." counts as home. The
  // root has no last component to name, which leaves the bare "Saved".
  struct Case { const char* folder; const char* note; };
  const Case cases[] = {
      {"/home/me", "Saved to your home folder"},
      {"/home/me/", "Saved to your home folder"},
      {"/home/me/Desktop/..", "Saved to your home folder"},
      {"/", "Saved"},
      {"/home/me/Desktop", "Saved to Desktop"},
      {"/home/me/Bilder \u00E9t\u00E9", "Saved to Bilder \u00E9t\u00E9"},
  };
  for (const auto& c : cases) EXPECT_EQ(EditorKeys::savedNote(c.folder, "/home/me"), c.note) << c.folder;
}

}  // namespace
}  // namespace pictrove
