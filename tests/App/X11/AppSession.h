#pragma once
// The built application on a real X server (Xvfb in CI) with openbox, a tray
// and a session bus of its own, each test with a home folder of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>

#include "Core/Base/Json.h"
#include "Core/History/HistoryStore.h"
#include "tests/Support/LaunchedApp.h"

namespace pictrove::x11test {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using apptest::pngs;
using apptest::run;
using apptest::ToolRun;
using apptest::waitFor;

inline void xdotool(const QStringList& arguments) { ASSERT_EQ(run("xdotool", arguments).exitCode, 0) << arguments.join(' ').toStdString(); }

inline bool visibleWindowNamed(const QString& pattern) {
  return run("xdotool", {"search", "--onlyvisible", "--name", pattern}).exitCode == 0;
}

inline QString focusedWindowName() {
  return QString::fromUtf8(run("xdotool", {"getwindowfocus", "getwindowname"}).output.trimmed());
}

inline int visibleWindowsNamed(const QString& pattern) {
  ToolRun r = run("xdotool", {"search", "--onlyvisible", "--name", pattern});
  return r.exitCode == 0 ? int(r.output.trimmed().split('\n').size()) : 0;
}

// The first visible window whose name matches, or none.
inline QString windowId(const QString& pattern) {
  ToolRun found = run("xdotool", {"search", "--onlyvisible", "--name", pattern});
  return found.exitCode == 0 ? QString::fromUtf8(found.output.trimmed().split('\n').front()) : QString();
}

// Where a window lies on the screen, as the X server says.
inline std::optional<QRect> geometryOf(const QString& id) {
  ToolRun geometry = run("xdotool", {"getwindowgeometry", "--shell", id});
  if (geometry.exitCode != 0) return std::nullopt;
  int x = 0, y = 0, w = 0, h = 0;
  for (const QByteArray& line : geometry.output.split('\n')) {
    QList<QByteArray> pair = line.split('=');
    if (pair.size() != 2) continue;
    int v = pair[1].toInt();
    if (pair[0] == "X") x = v;
    if (pair[0] == "Y") y = v;
    if (pair[0] == "WIDTH") w = v;
    if (pair[0] == "HEIGHT") h = v;
  }
  return QRect(x, y, w, h);
}

// The frame of the first visible window whose name matches `pattern`.
inline std::optional<QRect> visibleWindowFrame(const QString& pattern) {
  QString id = windowId(pattern);
  if (id.isEmpty()) return std::nullopt;
  return geometryOf(id);
}

// The whole screen as another program sees it, as plain 8-bit pixels: the
// background's pixels take PNG long to encode.
inline QImage screen() {
  ToolRun r = run("import", {"-window", "root", "-depth", "8", "ppm:-"}, 60000);
  return QImage::fromData(r.output, "PPM").convertToFormat(QImage::Format_RGB32);
}

// Random opaque pixels: PNG can't shrink them, and they take long to encode.
inline QImage noise(int width, int height, unsigned seed) {
  QImage image(width, height, QImage::Format_RGB32);
  std::mt19937 random(seed);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, random() | 0xFF000000u);
  return image;
}

inline bool samePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) return false;
  return true;
}

class Suite {
 public:
  fs::path root;
  std::vector<std::unique_ptr<QProcess>> helpers;
  QString busAddress;

  void start() {
    root = fs::path(PICTROVE_X11_TEST_ROOT) / "app-x11";
    fs::remove_all(root);
    fs::create_directories(root);
    // Every pixel differs from its neighbours, so a misplaced crop shows.
    QImage pattern(1920, 1080, QImage::Format_RGB32);
    for (int y = 0; y < pattern.height(); ++y)
      for (int x = 0; x < pattern.width(); ++x) pattern.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, (x + 3 * y) % 256));
    QString background = QString::fromStdString((root / "background.png").string());
    pattern.save(background);
    run("display", {"-window", "root", background}, 20000);

    auto spawn = [this](const QString& program, const QStringList& arguments) {
      auto process = std::make_unique<QProcess>();
      process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
      process->start(program, arguments);
      process->waitForStarted();
      QProcess* raw = process.get();
      helpers.push_back(std::move(process));
      return raw;
    };
    spawn("openbox", {});
    spawn("trayer", {"--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "24",
                     "--SetDockType", "true", "--expand", "false"});
    QProcess* bus = spawn("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    bus->waitForReadyRead(5000);
    busAddress = QString::fromUtf8(bus->readLine()).trimmed();
    std::this_thread::sleep_for(500ms);
  }

  void stop() {
    for (auto it = helpers.rbegin(); it != helpers.rend(); ++it) {
      (*it)->terminate();
      if (!(*it)->waitForFinished(3000)) (*it)->kill();
    }
    helpers.clear();
  }
};

inline Suite* suite = nullptr;

class AppOnX11 : public apptest::LaunchedApp {
 protected:
  static void SetUpTestSuite() {
    suite = new Suite;
    suite->start();
  }
  static void TearDownTestSuite() {
    suite->stop();
    delete suite;
    suite = nullptr;
  }

  void SetUp() override {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "needs an X server";
    ASSERT_FALSE(suite->busAddress.isEmpty()) << "no session bus";
    home = suite->root / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(home / ".config" / "pictrove");
    fs::create_directories(home / "run");
    fs::create_directories(home / "tmp");
    fs::permissions(home / "run", fs::perms::owner_all);
    saveFolder = home / "Shots";
  }

  fs::path configFolder() const override { return home / ".config" / "pictrove"; }

  void desktopEnvironment(QProcessEnvironment& env) const override {
    auto set = [&](const char* name, const fs::path& p) { env.insert(name, QString::fromStdString(p.string())); };
    set("XDG_CONFIG_HOME", home / ".config");
    set("XDG_RUNTIME_DIR", home / "run");
    env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress.value_or(suite->busAddress));
    env.remove("QT_QPA_PLATFORM");
    if (path) env.insert("PATH", *path);
  }

  // Its tray icon shows once start-up, shortcuts included, is done.
  void waitUntilUp() override {
    ASSERT_TRUE(waitFor([] { return run("xdotool", {"search", "--class", "^Pictrove$"}).exitCode == 0; }));
    std::this_thread::sleep_for(200ms);
  }

  // The settings file as the application last wrote it.
  std::string defaultsText() const {
    std::ifstream in(home / ".config" / "pictrove" / "defaults.json");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The settings file once the start's own writes are in, for a test that
  // compares it later: the start names this computer for sync once its sync
  // state is read, which may come after the tray icon and the first windows.
  std::string defaultsTextAfterTheStart() const {
    EXPECT_TRUE(waitFor([this] { return defaultsText().find("\"sync.deviceID\"") != std::string::npos; }))
        << "the start never wrote this computer's sync identity: " << defaultsText();
    return defaultsText();
  }

  fs::path heldFolder() const { return home / "state" / "pictrove" / "Pictrove Held"; }
  fs::path historyFile() const { return home / "data" / "Pictrove" / "History.json"; }
  std::vector<HistoryEntry> history() const { return HistoryStore(historyFile()).load().entries; }

  // Recent captures the application finds as it starts, newest first.
  void seedHistory(const std::vector<std::pair<fs::path, CaptureKind>>& captures) const {
    CaptureHistory seeded;
    double date = 1781234567;
    for (const auto& [file, kind] : captures) {
      HistoryEntry entry;
      entry.id = Uuid::random();
      entry.path = file.string();
      entry.kind = kind;
      entry.date = Date{date--};
      seeded.entries.push_back(entry);
    }
    ASSERT_FALSE(HistoryStore(historyFile()).save(seeded));
  }

  // `seconds` of ffmpeg's `source` filter as an H.264 MP4, no sound.
  static fs::path makeClip(const fs::path& file, const QString& source, double seconds) {
    fs::create_directories(file.parent_path());
    ToolRun made = run("ffmpeg", {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", source, "-t",
                                  QString::number(seconds), "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                  QString::fromStdString(file.string())},
                       60000);
    EXPECT_EQ(made.exitCode, 0) << made.errors.toStdString();
    return file;
  }

  void press(const char* keys) { xdotool({"key", keys}); }

  // The command palette by its shortcut, with the keyboard.
  void openPalette() {
    xdotool({"mousemove", "900", "700"});
    press("super+shift+k");
    ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Command Palette$"); })) << "no palette";
    // The window manager gave it the keyboard: typing reaches its field.
    ASSERT_TRUE(waitFor([] { return focusedWindowName() == "Pictrove Command Palette"; }))
        << "the focus is on " << focusedWindowName().toStdString();
  }

  // The process that owns "dev.lumvik.Pictrove" on the test's bus, or 0.
  qint64 busOwner() const {
    QProcess gdbus;
    gdbus.setProcessEnvironment(environment());
    gdbus.start("gdbus", {"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                          "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                          "dev.lumvik.Pictrove"});
    if (!gdbus.waitForFinished(5000) || gdbus.exitCode() != 0) return 0;
    std::string text = gdbus.readAllStandardOutput().toStdString();  // "(uint32 1234,)"
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(R"(uint32 (\d+))"))) return 0;
    return std::stoll(match[1]);
  }

  // Opens the tray menu and chooses the item `fromBottom` places up from its
  // end. Keys reach the menu only once it is up: one more window of ours shows.
  void chooseTrayItem(int fromBottom) {
    // The icon is the small one: an editor or a card may be listed first.
    QString icon;
    ASSERT_TRUE(waitFor([&] {
      ToolRun ours = run("xdotool", {"search", "--onlyvisible", "--class", "^Pictrove$"});
      for (const QByteArray& id : ours.output.trimmed().split('\n')) {
        auto frame = geometryOf(QString::fromUtf8(id));
        if (!id.isEmpty() && frame && frame->width() <= 48 && frame->height() <= 48) icon = QString::fromUtf8(id);
      }
      return !icon.isEmpty();
    })) << "no tray icon";
    auto ours = [] { return run("xdotool", {"search", "--onlyvisible", "--class", "^Pictrove$"}).output.count('\n'); };
    const qsizetype closed = ours();
    xdotool({"mousemove", "--window", icon, "5", "5", "click", "1"});
    ASSERT_TRUE(waitFor([&] { return ours() > closed; })) << "no tray menu";
    std::this_thread::sleep_for(200ms);
    QStringList keys{"key"};
    for (int i = 0; i < fromBottom; ++i) keys << "Up";
    keys << "Return";
    xdotool(keys);
  }

  void pickerOpens() {
    ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Picker$"); })) << "no picker";
    std::this_thread::sleep_for(150ms);
  }

  // The record shortcut, and the area from (200, 150) to (601, 451) picked.
  void pickRecordingArea() {
    xdotool({"mousemove", "900", "700"});
    press("ctrl+shift+6");
    pickerOpens();
    xdotool({"mousemove", "200", "150", "mousedown", "1", "mousemove", "400", "300", "mousemove", "601", "451",
             "mouseup", "1"});
  }

  // One new file in `folder`, named by the default pattern, equal to `expected`.
  fs::path expectNewCapture(const fs::path& folder, std::size_t before, const QImage& expected) {
    std::vector<fs::path> files;
    EXPECT_TRUE(waitFor([&] {
      files = pngs(folder);
      return files.size() > before;
    })) << "no new file in " << folder;
    if (files.size() != before + 1) {
      ADD_FAILURE() << files.size() - before << " new files";
      return {};
    }
    fs::path newest = apptest::newest(pngs(folder));
    EXPECT_TRUE(std::regex_match(newest.filename().string(),
                                 std::regex(R"(Screenshot \d{4}-\d\d-\d\d at \d\d\.\d\d\.\d\d( \d+)?\.png)")))
        << newest;
    QImage saved(QString::fromStdString(newest.string()));
    EXPECT_TRUE(samePixels(saved.convertToFormat(QImage::Format_RGB32), expected))
        << newest << " " << saved.width() << "×" << saved.height() << " against " << expected.width() << "×"
        << expected.height();
    std::vector<HistoryEntry> entries;
    EXPECT_TRUE(waitFor([&] {
      entries = history();
      return !entries.empty() && entries.front().path == newest.string();
    })) << "the history has no entry for " << newest;
    return newest;
  }

  std::optional<QString> busAddress;  // the suite's bus when unset
  std::optional<QString> path;        // the test runner's PATH when unset
};


}  // namespace pictrove::x11test
