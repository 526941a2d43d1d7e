// Windows of the built application as a person meets them on a real X
// server: Settings under the wheel and the window manager's resizing, a
// card's tooltips and Save GIF's arrow, History's names and filters in a dark
// palette, what each picker says, the palette's rows that can't run, the
// permission help and the alerts when nothing opens a file. Words on screen
// are read by tesseract. Labelled x11.
#include <fstream>
#include <sstream>

#include <QRegularExpression>

#include "tests/App/X11/AppSession.h"

namespace pictrove::x11test {
namespace {

QString windowNamed(const QString& pattern) { return windowId(pattern); }

// The words in a part of the screen, read from its pixels (enlarged, as OCR
// reads small type poorly). The picture goes through a file of the test's.
QString textIn(const QRect& area, const fs::path& scratch) {
  QImage shot = screen().copy(area);
  QImage big = shot.scaled(shot.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QString file = QString::fromStdString((scratch / "ocr.png").string());
  big.save(file);
  QProcess ocr;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("OMP_THREAD_LIMIT", "1");
  ocr.setProcessEnvironment(env);
  ocr.start("tesseract", {file, "stdout"});
  ocr.waitForFinished(60000);
  return QString::fromUtf8(ocr.readAllStandardOutput()).simplified();
}

class WindowsOnX11 : public AppOnX11 {
 protected:
  void launchWithPreferences(const std::string& preferences, const std::string& more = {}) {
    launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
               "\"" + (preferences.empty() ? "" : ", " + preferences) + "}" + (more.empty() ? "" : ", " + more) +
               "}");
  }

  void openPalette() {
    xdotool({"mousemove", "900", "700"});
    press("ctrl+shift+k");
    ASSERT_TRUE(waitFor([] { return focusedWindowName() == "Pictrove Command Palette"; })) << "no palette";
  }
  void runFromPalette(const QString& title) {
    openPalette();
    xdotool({"type", "--delay", "20", title});
    std::this_thread::sleep_for(300ms);
    press("Return");
  }

  // The Settings window, opened from the palette and brought to the front.
  QString openSettings() {
    runFromPalette("Settings");
    EXPECT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Settings$"); })) << "no Settings";
    QString id = windowNamed("^Pictrove Settings$");
    xdotool({"windowactivate", "--sync", id});
    std::this_thread::sleep_for(300ms);
    return id;
  }

  QString read(const QRect& area) { return textIn(area, home); }
};

// 5: the wheel turned with the pointer where the settings' pop-ups and
// number fields sit scrolls the page past them and changes no setting.
TEST_F(WindowsOnX11, TheWheelOverSettingsPopUpsScrollsThePageAndChangesNothing) {
  launchWithPreferences(R"("afterRecording": "quickAccess")");
  QString settings = openSettings();
  std::optional<QRect> frame = geometryOf(settings);
  ASSERT_TRUE(frame);
  std::this_thread::sleep_for(500ms);
  const std::string before = defaultsText();
  QImage top = screen().copy(*frame);
  // Down the column of fields (the pop-ups' side of the form), a notch at a time.
  xdotool({"mousemove", QString::number(frame->x() + frame->width() * 3 / 4), QString::number(frame->y() + 200)});
  for (int i = 0; i < 40; ++i) {
    xdotool({"click", "5"});
    std::this_thread::sleep_for(30ms);
  }
  std::this_thread::sleep_for(800ms);
  EXPECT_EQ(defaultsText(), before) << "a setting changed under the wheel";
  EXPECT_FALSE(samePixels(screen().copy(*frame), top)) << "the page didn't scroll";
}

// 6: the window opens at 700 × 520, takes the size the window manager gives
// it, and at a 10-point font its nine tabs share one row.
TEST_F(WindowsOnX11, SettingsOpensAt700By520ResizesAndKeepsItsTabsOnOneRowAtTenPoints) {
  // Qt sizes fonts by this: 107 dots an inch make its 9-point default as large as 10 points.
  extraEnvironment["QT_FONT_DPI"] = "107";
  launchWithPreferences("");
  QString settings = openSettings();
  std::optional<QRect> frame = geometryOf(settings);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->size(), QSize(700, 520));
  // Every tab's label lies in the first row, above the page.
  QString tabs = read(QRect(frame->x(), frame->y(), frame->width(), 72));
  for (const char* label : {"General", "Capture", "Shortcuts", "Actions", "Recording", "Agents", "Send to Agent"})
    EXPECT_TRUE(tabs.contains(QLatin1String(label))) << label << " is not on the first row: " << tabs.toStdString();

  xdotool({"windowsize", "--sync", settings, "1000", "760"});
  std::this_thread::sleep_for(500ms);
  frame = geometryOf(settings);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->size(), QSize(1000, 760));
}

// 7: an icon-only button of a card, which never takes the focus, shows its
// tooltip while the pointer rests on it.
TEST_F(WindowsOnX11, ACardsIconOnlyButtonShowsItsTooltip) {
  launchWithPreferences(R"("afterScreenshot": "quickAccess", "saveAutomatically": false, "quickAccessCorner": "topRight",
                            "quickAccessAutoDismiss": 0)");
  xdotool({"mousemove", "900", "700"});
  press("ctrl+shift+3");
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Quick Access$"); })) << "no card";
  // On the card, then on the rightmost round button of its top bar (History).
  xdotool({"mousemove", "1794", "90"});
  std::this_thread::sleep_for(300ms);
  xdotool({"mousemove", "1880", "40"});
  QString text;
  EXPECT_TRUE(waitFor([&] {
    text = read(QRect(1400, 40, 520, 110));
    return text.contains("History");
  }, 8000ms)) << text.toStdString();
}

// 13: the arrow of a recording card's Save GIF opens the menu of sizes and
// saves nothing by itself.
TEST_F(WindowsOnX11, SaveGIFsArrowOpensItsMenuAndSavesNothing) {
  launchWithPreferences(R"("afterRecording": "quickAccess", "quickAccessCorner": "topRight", "quickAccessAutoDismiss": 0,
                            "recording": {"countdownSeconds": 0})");
  xdotool({"mousemove", "900", "700"});
  press("ctrl+shift+6");
  pickerOpens();
  xdotool({"mousemove", "200", "150", "mousedown", "1", "mousemove", "400", "300", "mousemove", "601", "451",
           "mouseup", "1"});
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Recording Border$"); })) << "no recording";
  std::this_thread::sleep_for(1500ms);
  press("ctrl+shift+6");
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Quick Access$"); }, 20000ms)) << "no card";
  std::optional<QRect> card = geometryOf(windowNamed("^Pictrove Quick Access$"));
  ASSERT_TRUE(card);
  xdotool({"mousemove", QString::number(card->center().x()), QString::number(card->center().y())});
  std::this_thread::sleep_for(500ms);
  // The lowest button, Save GIF, in the light action colour (#386545); its arrow is at its right end.
  QImage shot = screen().copy(*card);
  int bottom = -1, right = -1;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      QColor c = shot.pixelColor(x, y);
      if (std::abs(c.red() - 0x38) < 8 && std::abs(c.green() - 0x65) < 8 && std::abs(c.blue() - 0x45) < 8) bottom = y;
    }
  ASSERT_GT(bottom, 0) << "no buttons on the card";
  int row = bottom - 8;
  for (int x = 0; x < shot.width(); ++x) {
    QColor c = shot.pixelColor(x, row);
    if (std::abs(c.red() - 0x38) < 8 && std::abs(c.green() - 0x65) < 8 && std::abs(c.blue() - 0x45) < 8) right = x;
  }
  std::size_t gifs = 0;
  auto countGifs = [&] {
    std::size_t n = 0;
    std::error_code error;
    for (const auto& e : fs::directory_iterator(saveFolder, error)) n += e.path().extension() == ".gif";
    return n;
  };
  gifs = countGifs();
  xdotool({"mousemove", QString::number(card->x() + right - 6), QString::number(card->y() + row), "click", "1"});
  QString text;
  EXPECT_TRUE(waitFor([&] {
    text = read(QRect(card->x() - 200, card->y(), card->width() + 200, card->height() + 200));
    return text.contains("GIF, Small");
  }, 8000ms)) << text.toStdString();
  press("Escape");
  std::this_thread::sleep_for(2000ms);
  EXPECT_EQ(countGifs(), gifs) << "the arrow saved a GIF";
}

// 8: tiles whose names differ only in the time show the time, and in a dark
// palette (the desktop's, read from its settings) the chosen filter is
// filled with the action colour.
TEST_F(WindowsOnX11, HistoryShowsEachTilesTimeAndMarksTheChosenFilterInTheDark) {
  fs::path folder = home / "data" / "Pictrove" / "History";
  fs::create_directories(folder);
  CaptureHistory stored;
  for (int i = 1; i <= 3; ++i) {
    fs::path file = folder / ("Screenshot 2026-12-17 at 03.22.4" + std::to_string(i) + ".png");
    QImage picture(400, 250, QImage::Format_RGB32);
    picture.fill(QColor(200, 200, 200));
    picture.save(QString::fromStdString(file.string()));
    HistoryEntry entry;
    entry.id = Uuid::random();
    entry.path = file.string();
    entry.copyPath = file.string();
    entry.date = Date{1781234567.0 + i};
    entry.pixelWidth = 400;
    entry.pixelHeight = 250;
    stored.entries.push_back(entry);
  }
  ASSERT_FALSE(HistoryStore(home / "data" / "Pictrove" / "History.json").save(stored));
  // A dark colour scheme in the desktop's settings, as Plasma keeps it.
  std::ofstream(home / ".config" / "kdeglobals")
      << "[Colors:Button]\nBackgroundNormal=49,54,59\nForegroundNormal=239,240,241\n"
         "[Colors:Window]\nBackgroundNormal=35,38,41\nForegroundNormal=239,240,241\n"
         "[Colors:View]\nBackgroundNormal=27,30,32\nForegroundNormal=239,240,241\n"
         "[Colors:Selection]\nBackgroundNormal=61,174,233\nForegroundNormal=255,255,255\n";
  extraEnvironment["XDG_CURRENT_DESKTOP"] = "KDE";
  extraEnvironment["KDE_SESSION_VERSION"] = "5";
  launchWithPreferences("");
  press("ctrl+shift+h");
  QString id;
  ASSERT_TRUE(waitFor([&] { return !(id = windowNamed("^History$")).isEmpty(); })) << "no History window";
  xdotool({"windowsize", "--sync", id, "1100", "700"});
  std::this_thread::sleep_for(1000ms);
  std::optional<QRect> frame = geometryOf(id);
  ASSERT_TRUE(frame);
  QString text;
  EXPECT_TRUE(waitFor([&] {
    text = read(*frame);
    return text.contains("03.22.41") && text.contains("03.22.42") && text.contains("03.22.43");
  }, 10000ms)) << text.toStdString();

  // The chosen filter ("All") is filled with the dark action colour, #476C4E.
  QImage header = screen().copy(frame->x(), frame->y(), 400, 60);
  int filled = 0;
  for (int y = 0; y < header.height(); ++y)
    for (int x = 0; x < header.width(); ++x) {
      QColor c = header.pixelColor(x, y);
      if (std::abs(c.red() - 0x47) < 6 && std::abs(c.green() - 0x6C) < 6 && std::abs(c.blue() - 0x4E) < 6) ++filled;
    }
  EXPECT_GT(filled, 150) << "the chosen filter looks like the others";
}

// 9: each picker says, before the pointer moves, what it will do and how to
// cancel.
TEST_F(WindowsOnX11, EachPickerSaysWhatItWillDoAndHowToCancel) {
  launchWithPreferences(R"("captureModes": {"captureText": true}, "ai": {"explainErrors": true})",
                        R"("sibraAI.engine": "apple")");
  struct Case {
    const char* keys;
    const char* words;
  };
  for (Case c : {Case{"ctrl+shift+4", "area to capture"}, Case{"ctrl+shift+6", "area to record"},
                 Case{"ctrl+shift+o", "text to copy"}, Case{"ctrl+shift+x", "error to have it explained"}}) {
    SCOPED_TRACE(c.keys);
    xdotool({"mousemove", "900", "700"});
    press(c.keys);
    pickerOpens();
    QString text;
    EXPECT_TRUE(waitFor([&] {
      text = read(QRect(0, 30, 1920, 90));
      return text.contains(QLatin1String(c.words)) && text.contains("Esc cancels");
    }, 8000ms)) << text.toStdString();
    press("Escape");
    ASSERT_TRUE(waitFor([] { return !visibleWindowNamed("^Pictrove Picker$"); }));
    std::this_thread::sleep_for(300ms);
  }
}

// 10 and 11: Return on a row that can't run opens the tab whose switch turns
// it on; the permission help is the help, not the welcome.
TEST_F(WindowsOnX11, ReturnOnARowThatCantRunOpensItsSettingAndPermissionHelpIsTheHelp) {
  launchWithPreferences("");
  const std::string before = defaultsText();
  runFromPalette("Capture Text");
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Settings$"); })) << "Return did nothing";
  std::optional<QRect> frame = geometryOf(windowNamed("^Pictrove Settings$"));
  ASSERT_TRUE(frame);
  QString text;
  EXPECT_TRUE(waitFor([&] { return (text = read(*frame)).contains("Screenshots"); }, 8000ms))
      << "not the Capture tab: " << text.toStdString();
  EXPECT_EQ(defaultsText(), before);
  xdotool({"key", "--window", windowNamed("^Pictrove Settings$"), "Escape"});

  runFromPalette("Screen Recording Permission");
  QString guide;
  ASSERT_TRUE(waitFor([&] { return !(guide = windowNamed("^Pictrove$")).isEmpty(); })) << "no permission window";
  std::this_thread::sleep_for(500ms);
  frame = geometryOf(guide);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(waitFor([&] { return (text = read(*frame)).contains("can see your screen"); }, 8000ms))
      << text.toStdString();
  EXPECT_FALSE(text.contains("all set")) << text.toStdString();
}

// 12: with no program for pictures and no file manager, Open and Show in
// Folder say so and name the file; with one, Open starts it on the file.
TEST_F(WindowsOnX11, OpenAndShowInFolderNameTheFileWhenNothingTakesIt) {
  fs::path folder = home / "data" / "Pictrove" / "History";
  fs::create_directories(folder);
  fs::path movie = folder / "Demo Clip.mp4";
  ASSERT_EQ(run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x200:rate=10:duration=1", "-pix_fmt",
                           "yuv420p", QString::fromStdString(movie.string())},
                60000)
                .exitCode,
            0);
  HistoryEntry entry;
  entry.id = Uuid::random();
  entry.kind = CaptureKind::recording;
  entry.path = movie.string();
  entry.copyPath = movie.string();
  entry.date = Date{1781234567};
  CaptureHistory stored;
  stored.entries = {entry};
  ASSERT_FALSE(HistoryStore(home / "data" / "Pictrove" / "History.json").save(stored));
  // Only the test's own folders list programs, and they list none.
  fs::create_directories(home / "nothing");
  extraEnvironment["XDG_DATA_DIRS"] = QString::fromStdString((home / "nothing").string());
  launchWithPreferences("");

  runFromPalette("Open Recording");
  QString alert;
  ASSERT_TRUE(waitFor([&] { return !(alert = windowNamed("^Pictrove$")).isEmpty(); }, 8000ms)) << "no alert";
  std::this_thread::sleep_for(400ms);
  QString text = read(*geometryOf(alert));
  EXPECT_TRUE(text.contains("Demo Clip.mp4")) << text.toStdString();
  xdotool({"windowactivate", "--sync", alert});
  press("Return");
  ASSERT_TRUE(waitFor([] { return !visibleWindowNamed("^Pictrove$"); }));

  runFromPalette("Show in Folder");
  ASSERT_TRUE(waitFor([&] { return !(alert = windowNamed("^Pictrove$")).isEmpty(); }, 8000ms)) << "no alert";
  std::this_thread::sleep_for(400ms);
  text = read(*geometryOf(alert));
  EXPECT_TRUE(text.contains("Demo Clip.mp4")) << text.toStdString();
  xdotool({"windowactivate", "--sync", alert});
  press("Return");
  quit();

  // A program for videos, named in the test's own desktop entries: Open
  // hands it the file.
  fs::path applications = home / "data" / "applications";
  fs::create_directories(applications);
  fs::path opened = home / "opened.txt";
  std::ofstream(applications / "test-player.desktop")
      << "[Desktop Entry]\nType=Application\nName=Test Player\nMimeType=video/mp4;\n"
      << "Exec=sh -c 'printf %s \"$1\" > \"$0\"' " << opened.string() << " %f\n";
  std::ofstream(home / ".config" / "mimeapps.list") << "[Default Applications]\nvideo/mp4=test-player.desktop\n";
  launchWithPreferences("");
  runFromPalette("Open Recording");
  EXPECT_TRUE(waitFor([&] { return fs::exists(opened); }, 8000ms)) << "the program never ran";
  std::ifstream in(opened);
  std::string argument((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(argument, movie.string());
  EXPECT_FALSE(visibleWindowNamed("^Pictrove$"));
}

}  // namespace
}  // namespace pictrove::x11test
