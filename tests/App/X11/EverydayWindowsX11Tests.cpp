// Windows of the built application as a person meets them on a real X
// server: Settings under the wheel and the window manager's resizing,
// History's names and filters in a dark palette, and the alerts when nothing
// opens a file. Words on screen are read by tesseract. Labelled x11.
#include <fstream>
#include <sstream>

#include <QRegularExpression>

#include "tests/App/X11/AppSession.h"

namespace pictrove::x11test {
namespace {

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
    press("super+shift+k");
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
    QString id = windowId("^Pictrove Settings$");
    xdotool({"windowactivate", "--sync", id});
    std::this_thread::sleep_for(300ms);
    return id;
  }

  QString read(const QRect& area) { return textIn(area, home); }
};

// 5: the wheel turned with the pointer where the settings' pop-ups and
// number fields sit scrolls each tab's page past them and changes no setting.
// Every tab is reached by clicking along the row of tabs; a page not seen
// before is scrolled down and up again, in two columns of its fields.
TEST_F(WindowsOnX11, TheWheelOverSettingsPopUpsScrollsEveryPageAndChangesNothing) {
  launchWithPreferences(R"("afterRecording": "quickAccess")");
  QString settings = openSettings();
  std::optional<QRect> frame = geometryOf(settings);
  ASSERT_TRUE(frame);
  std::this_thread::sleep_for(500ms);
  const std::string before = defaultsTextAfterTheStart();
  const QRect page(frame->x(), frame->y() + 80, frame->width(), frame->height() - 80);
  auto turn = [](int x, int y, const char* button) {
    xdotool({"mousemove", QString::number(x), QString::number(y), "click", "--repeat", "30", "--delay", "25", button});
  };
  std::vector<QImage> seen;
  int scrolled = 0;
  for (int x = 20; x < frame->width(); x += 30) {
    xdotool({"mousemove", "--window", settings, QString::number(x), "33", "click", "1"});
    std::this_thread::sleep_for(400ms);
    QImage top = screen().copy(page);
    if (std::any_of(seen.begin(), seen.end(), [&](const QImage& s) { return samePixels(s, top); })) continue;
    seen.push_back(top);
    // Each turn is given as long as before to show; a page that moves at
    // once is seen to at once.
    for (int column : {frame->width() * 3 / 4, frame->width() / 2 + 20}) {
      turn(frame->x() + column, frame->y() + 200, "5");
      if (waitFor([&] { return !samePixels(screen().copy(page), top); }, 300ms)) ++scrolled;
      turn(frame->x() + column, frame->y() + 200, "4");
      waitFor([&] { return samePixels(screen().copy(page), top); }, 300ms);
    }
    EXPECT_EQ(defaultsText(), before) << "a setting changed under the wheel on the page behind x = " << x;
  }
  EXPECT_GE(seen.size(), 9u) << "not every tab was reached";
  EXPECT_GT(scrolled, 0) << "no page scrolled";
  std::this_thread::sleep_for(800ms);
  EXPECT_EQ(defaultsText(), before) << "a setting changed under the wheel";
}

// 6: the window opens at 700 × 520 with its nine tabs on one row and takes
// the size the window manager gives it.
TEST_F(WindowsOnX11, SettingsOpensAt700By520WithOneRowOfTabsAndResizes) {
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

// The welcome guide of a first start opens in the middle of the screen,
// wherever the window manager would have found room for it.
TEST_F(WindowsOnX11, TheWelcomeGuideOpensCentred) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": false, "saveFolderPath": ")" + saveFolder.string() +
             R"("}})");
  std::optional<QRect> guide;
  EXPECT_TRUE(waitFor([&] {
    ToolRun found = run("xdotool", {"search", "--onlyvisible", "--name", "^Pictrove$"});
    for (const QByteArray& id : found.output.trimmed().split('\n'))
      if (auto frame = geometryOf(QString::fromUtf8(id)); frame && frame->width() == 500) guide = frame;
    return guide.has_value();
  })) << "no guide";
  ASSERT_TRUE(guide);
  const QImage shown = screen();
  // Within the window manager's frame of the middle.
  EXPECT_LE(std::abs(guide->center().x() - shown.width() / 2), 30) << guide->x() << "," << guide->y();
  EXPECT_LE(std::abs(guide->center().y() - shown.height() / 2), 40) << guide->x() << "," << guide->y();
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
  press("super+shift+h");
  QString id;
  ASSERT_TRUE(waitFor([&] { return !(id = windowId("^History$")).isEmpty(); })) << "no History window";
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

// 12: with no program for videos and no file manager, Open and Show in
// Folder say so (the alert's naming of the file is checked in-process).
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
  ASSERT_TRUE(waitFor([&] { return !(alert = windowId("^Pictrove$")).isEmpty(); }, 8000ms)) << "Open said nothing";
  std::this_thread::sleep_for(400ms);
  QString text = read(*geometryOf(alert));
  EXPECT_TRUE(text.contains("No program on this computer opens")) << text.toStdString();
  xdotool({"windowactivate", "--sync", alert});
  press("Return");
  ASSERT_TRUE(waitFor([] { return !visibleWindowNamed("^Pictrove$"); }));

  runFromPalette("Show in Folder");
  ASSERT_TRUE(waitFor([&] { return !(alert = windowId("^Pictrove$")).isEmpty(); }, 8000ms))
      << "Show in Folder said nothing";
  std::this_thread::sleep_for(400ms);
  text = read(*geometryOf(alert));
  EXPECT_TRUE(text.contains("No file manager answered")) << text.toStdString();
  xdotool({"windowactivate", "--sync", alert});
  press("Return");
}

// Esc closes each window that asks nothing, and Ctrl+W those that hold no
// document, as the window manager's close button does: pressed as a person
// presses them, with the window in front.
TEST_F(WindowsOnX11, EscAndCtrlWCloseTheWindowsThatAskNothing) {
  launchWithPreferences("");
  struct Case {
    QString row, title;
  } cases[] = {
      {"Settings", "^Pictrove Settings$"},
      {"History", "^History$"},
      {"What's New in Pictrove", "^What's New$"},
  };
  for (const Case& c : cases)
    for (const char* keys : {"Escape", "ctrl+w"}) {
      SCOPED_TRACE((c.row + " and " + keys).toStdString());
      runFromPalette(c.row);
      QString id;
      ASSERT_TRUE(waitFor([&] { return !(id = windowId(c.title)).isEmpty(); })) << "it didn't open";
      xdotool({"windowactivate", "--sync", id});
      ASSERT_TRUE(waitFor([&] { return QRegularExpression(c.title).match(focusedWindowName()).hasMatch(); }))
          << "the focus is on " << focusedWindowName().toStdString();
      press(keys);
      EXPECT_TRUE(waitFor([&] { return !visibleWindowNamed(c.title); })) << "it stayed open";
    }
}

}  // namespace
}  // namespace pictrove::x11test
