// The command palette of the built application, driven by real key presses.
// Labelled x11.
#include <fstream>
#include <sstream>

#include <QRegularExpression>

#include "tests/App/X11/AppSession.h"

namespace pictrove::x11test {
namespace {

const QString paletteTitle = QStringLiteral("^Pictrove Command Palette$");
// Places inside the Settings window (700 × 520, laid out the same on every run).
constexpr int actionsTabX = 248, tabY = 33;
// Scrolled to the end of the Actions tab: the recorder of its last row.
constexpr int lastRowShortcutX = 558, lastRowShortcutY = 415;

// The words on a window, read from its pixels (enlarged, as OCR reads small type poorly).
QString textOn(const QString& window) {
  ToolRun r = run("sh", {"-c", "import -window \"$0\" png:- | convert png:- -resize 200% png:- | "
                               "OMP_THREAD_LIMIT=1 tesseract stdin stdout 2>/dev/null", window},
                  60000);
  return QString::fromUtf8(r.output).simplified();
}

class PaletteOnX11 : public AppOnX11 {
 protected:
  // The Settings window on its Actions tab, scrolled to its last rows.
  QString openActionsPaneAtTheEnd() {
    openPalette();
    xdotool({"type", "--delay", "20", "Settings"});
    press("Return");
    EXPECT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Settings$"); })) << "no Settings";
    ToolRun r = run("xdotool", {"search", "--onlyvisible", "--name", "^Pictrove Settings$"});
    QString window = QString::fromUtf8(r.output.trimmed().split('\n').front());
    xdotool({"windowactivate", "--sync", window});
    clickIn(window, actionsTabX, tabY);
    // The wheel scrolls the tab only once it is there.
    EXPECT_TRUE(waitFor([&] { return textOn(window).contains("Turning an action off"); }, 10000ms))
        << textOn(window).toStdString();
    xdotool({"mousemove", "--window", window, "350", "300", "click", "--repeat", "80", "--delay", "5", "5"});
    std::this_thread::sleep_for(300ms);
    return window;
  }
  void clickIn(const QString& window, int x, int y) {
    xdotool({"mousemove", "--window", window, QString::number(x), QString::number(y), "click", "1"});
    std::this_thread::sleep_for(300ms);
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

// Return on a row that a setting turns on opens Settings where that setting
// is, in front, rather than closing the palette on nothing.
TEST_F(PaletteOnX11, ReturnOnARowASettingTurnsOnOpensThatSetting) {
  launch(saveFolder.string());
  const std::pair<const char*, const char*> rows[] = {{"Scrolling Capture", "Scrolling captures"},
                                                      {"Pixel Ruler", "Pixel ruler"}};
  for (const auto& [title, setting] : rows) {
    SCOPED_TRACE(title);
    openPalette();
    xdotool({"type", "--delay", "20", title});
    std::this_thread::sleep_for(300ms);
    press("Return");
    ASSERT_TRUE(waitFor([] { return !visibleWindowNamed(paletteTitle); })) << "the palette stays";
    ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Settings$"); })) << "no Settings";
    EXPECT_TRUE(waitFor([] { return focusedWindowName() == "Pictrove Settings"; }))
        << "Settings isn't in front: " << focusedWindowName().toStdString();
    const QString settings = windowId("^Pictrove Settings$");
    // The Capture tab, scrolled to the switch the row's sentence names.
    EXPECT_TRUE(waitFor([&] { return textOn(settings).contains(setting); }, 10000ms)) << textOn(settings).toStdString();
    // Closed as the person closes it, through the window manager.
    xdotool({"windowactivate", "--sync", settings});
    press("alt+F4");
    ASSERT_TRUE(waitFor([] { return !visibleWindowNamed("^Pictrove Settings$"); }));
  }
}

// Save GIF from the palette: a notice says where the GIF is, and its folder
// opens only from the notice's button. The GIF is an export, not the last
// capture: Compress to Size still takes the recording, asking how small.
TEST_F(PaletteOnX11, SaveGIFSaysWhereAndCompressToSizeStillTakesTheRecording) {
  const fs::path clip = makeClip(saveFolder / "Demo.mp4", "testsrc2=s=320x240:r=30", 2);
  seedHistory({{clip, CaptureKind::recording}});
  // Whatever opens folders for this person writes down that it ran.
  const fs::path opened = home / "folder-opened";
  fs::create_directories(home / "data" / "applications");
  std::ofstream(home / "data" / "applications" / "test-folders.desktop")
      << "[Desktop Entry]\nType=Application\nName=Test Folders\nExec=/usr/bin/touch " << opened.string()
      << "\nMimeType=inode/directory;\n";
  std::ofstream(home / ".config" / "mimeapps.list") << "[Default Applications]\ninode/directory=test-folders.desktop\n";
  launch(saveFolder.string());

  openPalette();
  xdotool({"type", "--delay", "20", "Save GIF"});
  press("Return");
  fs::path gif;
  ASSERT_TRUE(waitFor([&] {
    for (const HistoryEntry& entry : history())
      if (fs::path(entry.path).extension() == ".gif") gif = entry.path;
    return !gif.empty();
  }, 30000ms)) << "no GIF among the recent captures";
  EXPECT_EQ(gif.parent_path(), saveFolder);
  const QString notice = "^Saved " + QRegularExpression::escape(QString::fromStdString(gif.filename().string())) +
                         " in ~/Shots$";
  ASSERT_TRUE(waitFor([&] { return visibleWindowNamed(notice); })) << "no notice saying where";
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(fs::exists(opened)) << "a folder opened by itself";

  // The notice's button sits at its right end.
  std::optional<QRect> frame = visibleWindowFrame(notice);
  ASSERT_TRUE(frame);
  xdotool({"mousemove", QString::number(frame->right() - 24 - 25), QString::number(frame->center().y()), "click", "1"});
  EXPECT_TRUE(waitFor([&] { return fs::exists(opened); })) << "Show in Folder opened nothing";
  EXPECT_TRUE(waitFor([&] { return !visibleWindowNamed(notice); }));

  // The recording is still the last capture: Compress to Size asks how
  // small its copy should be, and Esc lets it be.
  openPalette();
  xdotool({"type", "--delay", "20", "Compress to Size"});
  press("Return");
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Compress to Size$"); })) << "nothing asked how small";
  const QString question = windowId("^Compress to Size$");
  EXPECT_TRUE(waitFor([&] { return textOn(question).contains("Demo.mp4"); }, 10000ms)) << textOn(question).toStdString();
  xdotool({"windowactivate", "--sync", question});
  press("Escape");
  EXPECT_TRUE(waitFor([] { return !visibleWindowNamed("^Compress to Size$"); }));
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
  EXPECT_EQ(defaultsText().find("\"afterScreenshot\": \"copy\""), std::string::npos);
  press("ctrl+alt+j");
  EXPECT_TRUE(waitFor([this] {
    std::string text = defaultsText();
    return text.find("\"afterScreenshot\":\"copy\"") != std::string::npos ||
           text.find("\"afterScreenshot\": \"copy\"") != std::string::npos;
  })) << defaultsText();
  EXPECT_FALSE(visibleWindowNamed(paletteTitle));
}

TEST_F(PaletteOnX11, ThePaletteKeyOverACardOpensItThereAndIsFreeAgainOnceThePointerLeaves) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
             R"(", "afterScreenshot": "quickAccess", "saveAutomatically": false, "quickAccessCorner": "topRight"}})");
  xdotool({"mousemove", "900", "700"});
  press("ctrl+shift+3");
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Quick Access$"); })) << "no card";
  // The card shows its buttons once it knows the pointer is over it, which
  // is when the key is taken, and hides them once it knows it left.
  const QString card = windowId("^Pictrove Quick Access$");
  auto cardPicture = [&] { return QImage::fromData(run("import", {"-window", card, "png:-"}, 60000).output, "PNG"); };
  QImage unhovered;
  ASSERT_TRUE(waitFor([&] {
    QImage now = cardPicture();
    bool drawn = !now.isNull() && samePixels(now, unhovered);
    unhovered = now;
    return drawn;
  })) << "the card is never drawn";
  xdotool({"mousemove", "1794", "90"});
  ASSERT_TRUE(waitFor([&] { return !samePixels(cardPicture(), unhovered); })) << "the card doesn't show its buttons";
  press("super+k");
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed(paletteTitle); })) << "no palette over the card";
  ASSERT_TRUE(waitFor([] { return focusedWindowName() == "Pictrove Command Palette"; }));
  // Ctrl+K inside the panel closes it again.
  press("ctrl+k");
  ASSERT_TRUE(waitFor([] { return !visibleWindowNamed(paletteTitle); }));

  // Away from the card the key is not ours: nothing opens.
  xdotool({"mousemove", "900", "700"});
  ASSERT_TRUE(waitFor([&] { return samePixels(cardPicture(), unhovered); })) << "the card keeps its buttons";
  press("super+k");
  std::this_thread::sleep_for(apptest::scaled(500ms));
  EXPECT_FALSE(visibleWindowNamed(paletteTitle));
}

// Another X client that grabbed a combination before us.
class KeyGrabber {
 public:
  explicit KeyGrabber(const QString& combination) {
    process_.start(PICTROVE_KEY_GRABBER, {combination});
    process_.waitForReadyRead(5000);
    grabbed_ = process_.readLine().trimmed() == "grabbed";
  }
  ~KeyGrabber() {
    process_.terminate();
    process_.waitForFinished(3000);
  }
  bool grabbed() const { return grabbed_; }
  int presses() {
    QCoreApplication::processEvents();
    presses_ += int(process_.readAllStandardOutput().count("pressed"));
    return presses_;
  }

 private:
  QProcess process_;
  bool grabbed_ = false;
  int presses_ = 0;
};

TEST_F(PaletteOnX11, ACombinationAnotherClientGrabbedIsStoredAndItsRowSaysAnotherAppUsesIt) {
  KeyGrabber other("ctrl+alt+m");
  ASSERT_TRUE(other.grabbed());
  launch(saveFolder.string());
  QString settings = openActionsPaneAtTheEnd();
  clickIn(settings, lastRowShortcutX, lastRowShortcutY);
  // The pane holds the keyboard while it records: the press reaches it, not the other client.
  press("ctrl+alt+m");
  ASSERT_TRUE(waitFor([this] { return defaultsText().find("\"ctrl+option+m\"") != std::string::npos; }))
      << defaultsText();
  EXPECT_EQ(other.presses(), 0);
  QString text;
  EXPECT_TRUE(waitFor([&] {
    text = textOn(settings);
    // OCR reads the small caption's "l" as "i" at times.
    return text.contains(QRegularExpression(R"(Another app already uses Ctr[lIi1|]\+Alt\+M\.)"));
  }, 10000ms)) << text.toStdString();
  // The other client keeps it: the next press is its own.
  press("ctrl+alt+m");
  EXPECT_TRUE(waitFor([&] { return other.presses() == 1; })) << other.presses();
}

TEST_F(PaletteOnX11, AGlobalCaptureShortcutPressedWhileRecordingCapturesNothing) {
  launch(saveFolder.string());
  QString settings = openActionsPaneAtTheEnd();
  std::string before = defaultsTextAfterTheStart();
  clickIn(settings, lastRowShortcutX, lastRowShortcutY);
  // Its row says it listens once the recorder has the keyboard.
  ASSERT_TRUE(waitFor([&] { return textOn(settings).contains("Press keys"); }, 10000ms)) << textOn(settings).toStdString();
  press("ctrl+shift+3");
  std::this_thread::sleep_for(1500ms);
  EXPECT_TRUE(pngs(saveFolder).empty());
  EXPECT_TRUE(history().empty());
  EXPECT_EQ(defaultsText(), before);
  // The refusal names the combination and its owner; recording goes on.
  xdotool({"mousemove", "--window", settings, "350", "300", "click", "--repeat", "80", "--delay", "5", "4"});
  QString text;
  EXPECT_TRUE(waitFor([&] {
    text = textOn(settings);
    return text.contains("Ctrl+Shift+3: Already used for Capture Full Screen.");
  }, 10000ms)) << text.toStdString();
  // Escape ends recording and gives the shortcuts back.
  press("Escape");
  ASSERT_TRUE(waitFor([&] { return !textOn(settings).contains("Press keys"); }, 10000ms)) << "still recording";
  xdotool({"windowminimize", "--sync", settings});
  std::this_thread::sleep_for(300ms);
  QImage shown = screen();
  press("ctrl+shift+3");
  expectNewCapture(saveFolder, 0, shown);
}

// Turned on from the palette where no camera is plugged in: the answer comes
// once the cameras are asked (off the GUI thread), says there is none and
// leaves the bubble off.
TEST_F(PaletteOnX11, TheCameraTurnedOnWithoutACameraSaysSoAndStaysOff) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator("/dev", ignored))
    if (entry.path().filename().string().starts_with("video")) GTEST_SKIP() << "this computer has a camera";
  launch(saveFolder.string());
  openPalette();
  xdotool({"type", "--delay", "20", "Show or Hide the Camera in Recordings"});
  press("Return");
  EXPECT_TRUE(waitFor([] {
    return visibleWindowNamed("^Recording without the camera\\. No camera on this computer\\.$");
  })) << "nothing said";
  const std::regex on(R"re("camera"\s*:\s*\{[^}]*"enabled"\s*:\s*true)re");
  EXPECT_FALSE(std::regex_search(defaultsText(), on)) << defaultsText();
}

}  // namespace
}  // namespace pictrove::x11test
