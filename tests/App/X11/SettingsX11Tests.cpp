#include <fstream>
#include <sstream>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/App/X11/AppSession.h"

namespace pictrove::x11test {
namespace {

// Places inside the Settings window (700 × 520, laid out the same on every run).
constexpr int fileNameX = 372, fileNameY = 148;
constexpr int generalTabX = 40, shortcutsTabX = 177, tabY = 33;
constexpr int fullScreenShortcutX = 578, fullScreenShortcutY = 175;

class SettingsOnX11 : public AppOnX11 {
 protected:
  bool stored(const std::string& text) const { return defaultsText().find(text) != std::string::npos; }

  QString settingsWindow() const {
    ToolRun r = run("xdotool", {"search", "--onlyvisible", "--name", "^Pictrove Settings$"});
    return QString::fromUtf8(r.output.trimmed().split('\n').front());
  }
  void clickIn(const QString& window, int x, int y) {
    xdotool({"mousemove", "--window", window, QString::number(x), QString::number(y), "click", "1"});
    std::this_thread::sleep_for(300ms);
  }
  void toFront(const QString& window) {
    xdotool({"windowactivate", "--sync", window});
    std::this_thread::sleep_for(300ms);
  }
  void launchAgain() {
    QProcess again;
    again.setProcessEnvironment(environment());
    again.start(QString::fromStdString(PICTROVE_APP), {});
    ASSERT_TRUE(again.waitForFinished(10000));
    EXPECT_EQ(again.exitCode(), 0);
    // The second launch says why it ended at once.
    const QString said = QString::fromUtf8(again.readAllStandardError());
    EXPECT_TRUE(said.contains("Pictrove is already running: the running copy shows its window.")) << said.toStdString();
  }
  // One more PNG in the save folder, under the pattern's name.
  void expectNewShot(std::size_t before) {
    EXPECT_TRUE(waitFor([&] { return pngs(saveFolder).size() == before + 1; }, 8000ms))
        << pngs(saveFolder).size() - before << " new files";
    for (const fs::path& p : pngs(saveFolder))
      EXPECT_TRUE(p.filename().string().starts_with("Desk Full Screen")) << p;
  }
};

TEST_F(SettingsOnX11, OneWindowNamesTheNextCaptureAndRecordsAShortcut) {
  launch(saveFolder.string());
  // The tray item opens Settings.
  ASSERT_NO_FATAL_FAILURE(chooseTrayItem(2));
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Settings$"); })) << "no Settings from the tray";
  // Two more launches show the same window.
  launchAgain();
  launchAgain();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(visibleWindowsNamed("^Pictrove Settings$"), 1);
  QString settings = settingsWindow();
  toFront(settings);

  // "File name" is stored as it is typed.
  clickIn(settings, fileNameX, fileNameY);
  press("ctrl+a");
  xdotool({"type", "--delay", "20", "Desk {mode}"});
  ASSERT_TRUE(waitFor([&] { return stored(R"("filenamePattern": "Desk {mode}")"); })) << defaultsText();

  // Recording: an existing shortcut is recorded, not run; A alone is refused
  // and recording goes on; Ctrl+Alt+5 is stored.
  clickIn(settings, shortcutsTabX, tabY);
  clickIn(settings, fullScreenShortcutX, fullScreenShortcutY);
  press("ctrl+shift+4");
  std::this_thread::sleep_for(800ms);
  EXPECT_FALSE(visibleWindowNamed("^Pictrove Picker$")) << "Capture Area ran while recording";
  // History's key too, which acts at once while a picker holds the keyboard.
  press("super+shift+h");
  std::this_thread::sleep_for(800ms);
  EXPECT_FALSE(visibleWindowNamed("^History$")) << "History opened while recording";
  press("a");
  press("ctrl+alt+5");
  ASSERT_TRUE(waitFor([&] { return stored(R"("captureFullScreen": "ctrl+option+5")"); })) << defaultsText();

  // With Settings in the background the new shortcut saves a PNG.
  auto toBackground = [&] { xdotool({"windowminimize", "--sync", settings}); };
  toBackground();
  std::this_thread::sleep_for(300ms);
  press("ctrl+alt+5");
  expectNewShot(0);

  // Focus loss, Esc and another tab each end recording; the grabs work again.
  const std::function<void()> endings[] = {toBackground, [&] { press("Escape"); },
                                           [&] { clickIn(settings, generalTabX, tabY); }};
  std::size_t shots = 1;
  for (const auto& end : endings) {
    toFront(settings);
    clickIn(settings, shortcutsTabX, tabY);
    clickIn(settings, fullScreenShortcutX, fullScreenShortcutY);
    end();
    std::this_thread::sleep_for(300ms);
    press("ctrl+alt+5");
    expectNewShot(shots++);
    std::this_thread::sleep_for(500ms);
  }
  EXPECT_TRUE(stored(R"("captureFullScreen": "ctrl+option+5")"));
  EXPECT_EQ(visibleWindowsNamed("^Pictrove Settings$"), 1);
}

TEST_F(SettingsOnX11, EachTabIsPressedThroughTheAccessibilityBusAndShowsItsPage) {
  // As a screen reader sees the application: on the accessibility bus.
  extraEnvironment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
  launch(saveFolder.string());
  ASSERT_NO_FATAL_FAILURE(chooseTrayItem(2));
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Settings$"); })) << "no Settings from the tray";

  QProcess reader;
  reader.setProcessEnvironment(environment());
  reader.start("/usr/bin/python3", {QStringLiteral(PICTROVE_TESTS_SOURCE "/App/X11/settings_tabs.py")});
  ASSERT_TRUE(reader.waitForFinished(60000)) << "the reader never finished";
  QByteArray output = reader.readAllStandardOutput();
  ASSERT_EQ(reader.exitCode(), 0) << output.toStdString() << reader.readAllStandardError().toStdString();
  QJsonArray tabs = QJsonDocument::fromJson(output).object()["tabs"].toArray();

  QStringList names;
  for (const QJsonValue& value : tabs) {
    QJsonObject tab = value.toObject();
    QString name = tab["tab"].toString();
    names << name;
    EXPECT_TRUE(tab["actions"].toArray().contains(QStringLiteral("Press"))) << name.toStdString();
    EXPECT_EQ(tab["page"].toString(), name) << "pressing " << name.toStdString() << " showed another page";
    EXPECT_EQ(tab["selected"].toArray(), QJsonArray{name}) << name.toStdString();
  }
  EXPECT_EQ(names.join(", ").toStdString(),
            "Send to Agent, Agents, AI, Recording, Quick Access, Actions, Shortcuts, Capture, General");
}

}  // namespace
}  // namespace pictrove::x11test
