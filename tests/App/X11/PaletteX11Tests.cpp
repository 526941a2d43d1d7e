// The command palette of the built application, driven by real key presses.
// Labelled x11.
#include <fstream>
#include <sstream>

#include "tests/App/X11/AppSession.h"

namespace pictrove::x11test {
namespace {

const QString paletteTitle = QStringLiteral("^Pictrove Command Palette$");

QString focusedWindowName() { return QString::fromUtf8(run("xdotool", {"getwindowfocus", "getwindowname"}).output.trimmed()); }

class PaletteOnX11 : public AppOnX11 {
 protected:
  void openPalette() {
    xdotool({"mousemove", "900", "700"});
    press("ctrl+shift+k");
    ASSERT_TRUE(waitFor([] { return visibleWindowNamed(paletteTitle); })) << "no palette";
    // The window manager gave it the keyboard: typing reaches its field.
    ASSERT_TRUE(waitFor([] { return focusedWindowName() == "Pictrove Command Palette"; }))
        << "the focus is on " << focusedWindowName().toStdString();
  }
  std::string storedSettings() const {
    std::ifstream in(home / ".config" / "pictrove" / "defaults.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(PaletteOnX11, TypingATitleAndReturnRunsItAfterThePaletteIsGone) {
  launch(saveFolder.string());
  QImage before = screen();
  openPalette();
  xdotool({"type", "--delay", "20", "Capture Full Screen"});
  press("Return");
  ASSERT_TRUE(waitFor([] { return !visibleWindowNamed(paletteTitle); })) << "the palette stays";
  // The capture is the screen as it was before the palette opened.
  expectNewCapture(saveFolder, 0, before);
}

TEST_F(PaletteOnX11, EscapeAndAClickElsewhereCloseItAndLeaveNothing) {
  launch(saveFolder.string());
  QImage before = screen();
  openPalette();
  press("Escape");
  ASSERT_TRUE(waitFor([] { return !visibleWindowNamed(paletteTitle); })) << "Escape left it open";
  EXPECT_TRUE(pngs(saveFolder).empty());
  EXPECT_TRUE(samePixels(screen(), before));

  // Another window taking the focus closes it too.
  QString pictureFile = QString::fromStdString((home / "window.png").string());
  before.copy(0, 0, 200, 150).save(pictureFile);
  QProcess viewer;
  viewer.start("display", {"-geometry", "+40+40", "-title", "Pictrove other window", pictureFile});
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove other window$"); }));
  std::this_thread::sleep_for(300ms);
  openPalette();
  xdotool({"mousemove", "100", "100", "click", "1"});
  EXPECT_TRUE(waitFor([] { return !visibleWindowNamed(paletteTitle); })) << "a click elsewhere left it open";
  viewer.terminate();
  viewer.waitForFinished();
}

TEST_F(PaletteOnX11, CtrlKInTheEditorOpensOnItAndEscapeGivesTheEditorItsFocusBack) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "afterScreenshot": "openEditor",
                 "saveFolderPath": ")" + saveFolder.string() + R"("}})");
  xdotool({"mousemove", "900", "700"});
  press("ctrl+shift+3");
  ASSERT_TRUE(waitFor([] { return focusedWindowName().startsWith("Screenshot "); })) << "no editor in front";
  QString editor = focusedWindowName();
  press("ctrl+k");
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed(paletteTitle); })) << "no palette over the editor";
  ASSERT_TRUE(waitFor([] { return focusedWindowName() == "Pictrove Command Palette"; }));
  press("Escape");
  ASSERT_TRUE(waitFor([] { return !visibleWindowNamed(paletteTitle); }));
  EXPECT_TRUE(waitFor([&] { return focusedWindowName() == editor; })) << focusedWindowName().toStdString();
}

TEST_F(PaletteOnX11, AnActionsOwnShortcutRunsItWithoutThePalette) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
             R"(", "actions": {"disabled": [], "hotkeys": {"afterShotCopy": "ctrl+option+j"}}}})");
  EXPECT_EQ(storedSettings().find("\"afterScreenshot\": \"copy\""), std::string::npos);
  press("ctrl+alt+j");
  EXPECT_TRUE(waitFor([this] {
    std::string text = storedSettings();
    return text.find("\"afterScreenshot\":\"copy\"") != std::string::npos ||
           text.find("\"afterScreenshot\": \"copy\"") != std::string::npos;
  })) << storedSettings();
  EXPECT_FALSE(visibleWindowNamed(paletteTitle));
}

TEST_F(PaletteOnX11, ThePaletteKeyOverACardOpensItThereAndIsFreeAgainOnceThePointerLeaves) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
             R"(", "afterScreenshot": "quickAccess", "saveAutomatically": false, "quickAccessCorner": "topRight"}})");
  xdotool({"mousemove", "900", "700"});
  press("ctrl+shift+3");
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Quick Access$"); })) << "no card";
  std::this_thread::sleep_for(300ms);
  xdotool({"mousemove", "1794", "90"});
  std::this_thread::sleep_for(300ms);
  press("super+k");
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed(paletteTitle); })) << "no palette over the card";
  ASSERT_TRUE(waitFor([] { return focusedWindowName() == "Pictrove Command Palette"; }));
  // Ctrl+K inside the panel closes it again.
  press("ctrl+k");
  ASSERT_TRUE(waitFor([] { return !visibleWindowNamed(paletteTitle); }));

  // Away from the card the key is not ours: nothing opens.
  xdotool({"mousemove", "900", "700"});
  std::this_thread::sleep_for(300ms);
  press("super+k");
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(visibleWindowNamed(paletteTitle));
}

}  // namespace
}  // namespace pictrove::x11test
