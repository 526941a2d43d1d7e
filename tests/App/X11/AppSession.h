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

namespace pictrove::x11test {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct ToolRun {
  int exitCode = -1;
  QByteArray output;
};

inline ToolRun run(const QString& program, const QStringList& arguments, int timeoutMs = 10000) {
  QProcess process;
  process.start(program, arguments);
  ToolRun result;
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished();
    return result;
  }
  result.exitCode = process.exitCode();
  result.output = process.readAllStandardOutput();
  return result;
}

inline bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5000ms) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(30ms);
  }
  return condition();
}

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

// The whole screen as another program sees it.
inline QImage screen() {
  ToolRun r = run("import", {"-window", "root", "png:-"}, 60000);
  return QImage::fromData(r.output, "PNG").convertToFormat(QImage::Format_RGB32);
}

inline bool samePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) return false;
  return true;
}

inline std::vector<fs::path> pngs(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code error;
  for (const auto& e : fs::directory_iterator(folder, error))
    if (e.path().extension() == ".png") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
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

class AppOnX11 : public ::testing::Test {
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

  void TearDown() override { quit(); }

  void launch(const std::string& saveFolderPath) {
    launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolderPath +
               R"("}})");
  }

  // The version of the bundle the build made.
  static std::string bundleVersion() {
    std::ifstream in(fs::path(PICTROVE_BUNDLE) / "Info.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Json info = Json::parse(text, nullptr, false);
    return info.is_object() && info.contains("CFBundleShortVersionString") ? info["CFBundleShortVersionString"].get<std::string>()
                                                                           : std::string();
  }

  // Starts the application on the given defaults file text. Unless the text
  // says otherwise, this version's notes count as seen, so What's New doesn't
  // open over what a test looks at.
  void launchWith(const std::string& defaultsJson) {
    Json defaults = Json::parse(defaultsJson, nullptr, false);
    if (defaults.is_object() && !defaults.contains("whatsNew.lastSeenVersion"))
      defaults["whatsNew.lastSeenVersion"] = bundleVersion();
    std::ofstream(home / ".config" / "pictrove" / "defaults.json")
        << (defaults.is_object() ? defaults.dump() : defaultsJson);
    app = std::make_unique<QProcess>();
    app->setProcessEnvironment(environment());
    app->setProcessChannelMode(QProcess::ForwardedChannels);
    app->start(QString::fromStdString(PICTROVE_APP), {});
    ASSERT_TRUE(app->waitForStarted());
    // Its tray icon shows once start-up, shortcuts included, is done.
    ASSERT_TRUE(waitFor([] { return run("xdotool", {"search", "--class", "^Pictrove$"}).exitCode == 0; }));
    std::this_thread::sleep_for(200ms);
  }

  QProcessEnvironment environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    auto set = [&](const char* name, const fs::path& p) { env.insert(name, QString::fromStdString(p.string())); };
    set("HOME", home);
    set("XDG_CONFIG_HOME", home / ".config");
    set("XDG_DATA_HOME", home / "data");
    set("XDG_RUNTIME_DIR", home / "run");
    set("XDG_CACHE_HOME", home / "cache");
    set("XDG_STATE_HOME", home / "state");
    set("TMPDIR", home / "tmp");
    set("PICTROVE_STALL_LOG", stallLog());
    env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress.value_or(suite->busAddress));
    env.remove("QT_QPA_PLATFORM");
    if (path) env.insert("PATH", *path);
    for (const auto& [name, value] : extraEnvironment) env.insert(name, value);
    return env;
  }

  void quit() {
    if (!app) return;
    app->terminate();
    if (!app->waitForFinished(5000)) app->kill();
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    app.reset();
    reportStalls();
    // Nothing of ours ever went through the temporary folder.
    EXPECT_TRUE(fs::is_empty(home / "tmp"));
  }

  // Where the application notes each time its event loop stood still for
  // more than 200 ms; listed with the test, never failing it.
  fs::path stallLog() const { return home / "stalls.log"; }
  void reportStalls() const {
    std::ifstream in(stallLog());
    for (std::string line; std::getline(in, line);)
      std::cout << "[  STALL   ] " << ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() << "."
                << ::testing::UnitTest::GetInstance()->current_test_info()->name() << ": " << line << std::endl;
    std::error_code ignored;
    fs::remove(stallLog(), ignored);
  }

  // The settings file as the application last wrote it.
  std::string defaultsText() const {
    std::ifstream in(home / ".config" / "pictrove" / "defaults.json");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path heldFolder() const { return home / "state" / "pictrove" / "Pictrove Held"; }
  std::vector<HistoryEntry> history() const { return HistoryStore(home / "data" / "Pictrove" / "History.json").load().entries; }

  void press(const char* keys) { xdotool({"key", keys}); }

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
    ToolRun tray;
    ASSERT_TRUE(waitFor([&] {
      tray = run("xdotool", {"search", "--onlyvisible", "--class", "^Pictrove$"});
      return tray.exitCode == 0;
    })) << "no tray icon";
    QString icon = QString::fromUtf8(tray.output.trimmed().split('\n').front());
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
    std::vector<fs::path> all = pngs(folder);
    fs::path newest = *std::max_element(all.begin(), all.end(), [](const fs::path& a, const fs::path& b) {
      return fs::last_write_time(a) < fs::last_write_time(b);
    });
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

  fs::path home;
  fs::path saveFolder;
  std::optional<QString> busAddress;  // the suite's bus when unset
  std::optional<QString> path;        // the test runner's PATH when unset
  // Set for the application on top of the private folders.
  std::map<QString, QString> extraEnvironment;
  std::unique_ptr<QProcess> app;
};


}  // namespace pictrove::x11test
