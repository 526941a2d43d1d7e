#pragma once
// The built application on a private headless Wayland desktop that
// tests/Wayland/desktop-session started around the test executable: each
// test with home, data and cache folders of its own. The session's own
// folders stay shared: its runtime folder holds the Wayland socket, and
// GSettings reads the configuration folder the desktop's settings service
// writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <thread>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include "Core/History/HistoryStore.h"
#include "tests/Wayland/Peers/Pattern.h"

namespace pictrove::waylandtest {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct ToolRun {
  int exitCode = -1;
  QByteArray output, errors;
};

inline ToolRun run(const QString& program, const QStringList& arguments, int timeoutMs = 15000,
                   const QByteArray& input = {}) {
  QProcess process;
  process.start(program, arguments);
  if (!input.isEmpty()) process.write(input);
  process.closeWriteChannel();
  ToolRun result;
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished();
    return result;
  }
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.output = process.readAllStandardOutput();
  result.errors = process.readAllStandardError();
  return result;
}

inline bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 8000ms) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return condition();
}

inline std::vector<fs::path> pngs(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code error;
  for (const auto& e : fs::directory_iterator(folder, error))
    if (e.path().extension() == ".png") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

inline std::string desktop() { return qEnvironmentVariable("XDG_CURRENT_DESKTOP").toStdString(); }

// The outputs' names, left to right.
inline QStringList outputs() {
  return qEnvironmentVariable("DESKTOP_SESSION_OUTPUTS").split(' ', Qt::SkipEmptyParts);
}

// ImageMagick's reading of one pixel, "srgb(42,127,212)".
inline std::string pixel(const fs::path& file, int x, int y) {
  ToolRun r = run("convert", {QString::fromStdString(file.string()), "-alpha", "off", "-format",
                              QString("%[pixel:p{%1,%2}]").arg(x).arg(y), "info:"});
  return r.output.trimmed().toStdString();
}

inline std::string sizeOf(const fs::path& file) {
  return run("identify", {"-format", "%wx%h", QString::fromStdString(file.string())}).output.trimmed().toStdString();
}

// How many pixels of two pictures differ, as ImageMagick counts them; -1
// when it can't compare them (sizes differ, say).
inline long differingPixels(const fs::path& a, const fs::path& b) {
  ToolRun r = run("compare", {"-metric", "AE", QString::fromStdString(a.string()), QString::fromStdString(b.string()),
                              "null:"});
  if (r.exitCode != 0 && r.exitCode != 1) return -1;
  bool ok = false;
  long n = r.errors.trimmed().toLong(&ok);
  return ok ? n : -1;
}

// Keys and the pointer as the desktop sees them from real devices. On GNOME
// a helper of Mutter's remote desktop holds a keyboard and a pointer on the
// seat for as long as it runs (a headless shell has none otherwise, and
// without a keyboard no window gets the focus); on sway, wtype's keyboard.
class DesktopInput {
 public:
  void start() {
    if (desktop() != "GNOME") return;
    mutter_ = std::make_unique<QProcess>();
    mutter_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mutter_->start(PICTROVE_MUTTER_INPUT, outputs());
    ASSERT_TRUE(mutter_->waitForStarted());
    ASSERT_TRUE(answer().startsWith("ready")) << "Mutter's remote desktop didn't start";
  }

  ~DesktopInput() {
    if (!mutter_) return;
    mutter_->closeWriteChannel();
    if (!mutter_->waitForFinished(3000)) mutter_->kill();
  }

  // Chords as "Control_L+Shift_L+3", one after another.
  void keys(const QStringList& chords) {
    if (mutter_) return send("keys " + chords.join(' '));
    static const std::map<QString, QString> modifiers{
        {"Control_L", "ctrl"}, {"Shift_L", "shift"}, {"Alt_L", "alt"}, {"Super_L", "logo"}};
    for (const QString& chord : chords) {
      QStringList parts = chord.split('+');
      QString key = parts.takeLast();
      // wtype's keyboard is new each time: keys sent at once may come
      // before the desktop gave it its keymap.
      QStringList words{"-s", "150"};
      for (const QString& m : parts) words << "-M" << modifiers.at(m);
      words << "-k" << key;
      for (auto it = parts.rbegin(); it != parts.rend(); ++it) words << "-m" << modifiers.at(*it);
      words << "-s" << "100";
      ToolRun r = run("wtype", words);
      ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    }
  }

  // A left-button drag on one output, in its own pixels (GNOME: a headless
  // sway's seat has no pointer).
  void drag(const QString& output, QPoint from, QPoint to) {
    ASSERT_TRUE(mutter_) << "no pointer on this desktop";
    send(QString("drag %1 %2 %3 %4 %5").arg(output).arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y()));
  }

 private:
  QString answer() {
    if (!mutter_->canReadLine() && !mutter_->waitForReadyRead(15000)) return {};
    while (!mutter_->canReadLine() && mutter_->waitForReadyRead(1000)) {
    }
    return QString::fromUtf8(mutter_->readLine()).trimmed();
  }

  void send(const QString& line) {
    mutter_->write((line + "\n").toUtf8());
    QString reply = answer();
    ASSERT_EQ(reply, "ok") << line.toStdString();
  }

  std::unique_ptr<QProcess> mutter_;
};

class AppOnWayland : public ::testing::Test {
 protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) GTEST_SKIP() << "runs inside tests/Wayland/desktop-session";
    root = fs::path(PICTROVE_WAYLAND_TEST_ROOT);
    home = root / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(home);
    fs::create_directories(home / "tmp");
    saveFolder = home / "Shots";
    // The application's settings live in the session's configuration folder.
    config = fs::path(qEnvironmentVariable("XDG_CONFIG_HOME").toStdString()) / "pictrove";
    fs::remove_all(config);
    fs::create_directories(config);
    input.start();
  }

  void TearDown() override {
    quit();
    for (auto& helper : helpers) {
      helper->terminate();
      if (!helper->waitForFinished(3000)) helper->kill();
    }
    helpers.clear();
  }

  QProcessEnvironment environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    auto set = [&](const char* name, const fs::path& p) { env.insert(name, QString::fromStdString(p.string())); };
    set("HOME", home);
    set("XDG_DATA_HOME", home / "data");
    set("XDG_CACHE_HOME", home / "cache");
    set("XDG_STATE_HOME", home / "state");
    set("TMPDIR", home / "tmp");
    for (const auto& [name, value] : extraEnvironment) env.insert(name, value);
    return env;
  }

  void launch() {
    launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
               R"("}})");
  }

  // Starts the application on the given settings, up once it holds its bus name.
  void launchWith(const std::string& defaultsJson) {
    std::ofstream(config / "defaults.json") << defaultsJson;
    app = std::make_unique<QProcess>();
    app->setProcessEnvironment(environment());
    // Into a file: nothing reads a pipe here while a test waits.
    app->setStandardErrorFile(QString::fromStdString(errorsFile().string()));
    app->start(QString::fromStdString(PICTROVE_APP), {});
    ASSERT_TRUE(app->waitForStarted());
    ASSERT_TRUE(waitFor([] {
      return run("gdbus", {"call", "--session", "-d", "org.freedesktop.DBus", "-o", "/org/freedesktop/DBus", "-m",
                           "org.freedesktop.DBus.NameHasOwner", "dev.lumvik.Pictrove"})
                 .output.contains("true");
    })) << "the application didn't start: " << errors();
    std::this_thread::sleep_for(300ms);
  }

  // What the application wrote to its standard error so far.
  std::string errors() const {
    std::ifstream in(errorsFile());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  fs::path errorsFile() const { return home / "errors.txt"; }

  void quit() {
    if (!app) return;
    app->terminate();
    if (!app->waitForFinished(5000)) app->kill();
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit) << errors();
    app.reset();
    // Nothing of ours ever went through the temporary folder.
    EXPECT_TRUE(fs::is_empty(home / "tmp"));
  }

  // What the launcher's actions run: `Pictrove --intent <method>`.
  ToolRun intent(const QString& method, int timeoutMs = 20000) {
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(QString::fromStdString(PICTROVE_APP), {"--intent", method});
    ToolRun result;
    if (!process.waitForFinished(timeoutMs)) {
      process.kill();
      process.waitForFinished();
      return result;
    }
    result.exitCode = process.exitCode();
    result.errors = process.readAllStandardError();
    return result;
  }

  // A launcher action left running, as the desktop's binding starts it.
  std::unique_ptr<QProcess> startIntent(const QString& method) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    process->start(QString::fromStdString(PICTROVE_APP), {"--intent", method});
    EXPECT_TRUE(process->waitForStarted());
    return process;
  }

  // What the coloured window's pattern shows over `area` of the output at
  // `output` (0 the leftmost), as a PNG to compare with.
  fs::path patternFile(QRect area, int output) {
    QImage expected(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < expected.height(); ++y)
      for (int x = 0; x < expected.width(); ++x)
        expected.setPixel(x, y, patternPixel(area.x() + x, area.y() + y, output));
    fs::path file = home / "expected.png";
    expected.save(QString::fromStdString(file.string()));
    return file;
  }

  // A window of `colour` over every output, shown once this returns.
  void cover(const QString& colour) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "wayland");
    process->setProcessEnvironment(env);
    process->start(PICTROVE_COLOUR_WINDOW, {colour, "120000"});
    ASSERT_TRUE(process->waitForStarted());
    ASSERT_TRUE(waitFor([&] { return process->canReadLine() || process->waitForReadyRead(100); }, 15000ms))
        << "the coloured window didn't show";
    helpers.push_back(std::move(process));
  }

  // One new PNG in `folder` since there were `before`.
  fs::path newCapture(const fs::path& folder, std::size_t before, std::chrono::milliseconds limit = 15000ms) {
    std::vector<fs::path> files;
    EXPECT_TRUE(waitFor([&] { return (files = pngs(folder)).size() > before; }, limit))
        << "no new file in " << folder << "; " << errors();
    if (files.size() != before + 1) return {};
    std::vector<fs::path> all = pngs(folder);
    return *std::max_element(all.begin(), all.end(), [](const fs::path& a, const fs::path& b) {
      return fs::last_write_time(a) < fs::last_write_time(b);
    });
  }

  DesktopInput input;
  fs::path root, home, config, saveFolder;
  std::map<QString, QString> extraEnvironment;
  std::unique_ptr<QProcess> app;
  std::vector<std::unique_ptr<QProcess>> helpers;
};

}  // namespace pictrove::waylandtest
