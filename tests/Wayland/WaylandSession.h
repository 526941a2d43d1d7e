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
#include "tests/Support/LaunchedApp.h"
#include "tests/Wayland/Peers/Pattern.h"

namespace pictrove::waylandtest {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using apptest::pngs;
using apptest::run;
using apptest::ToolRun;
using apptest::waitFor;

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
  // The pointer on `pointerOutputs` (none: keys only, which need no
  // PipeWire); a helper already running goes first.
  void start(const QStringList& pointerOutputs = outputs()) {
    if (desktop() != "GNOME") return;
    stop();
    mutter_ = std::make_unique<QProcess>();
    mutter_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mutter_->start(PICTROVE_MUTTER_INPUT, pointerOutputs);
    ASSERT_TRUE(mutter_->waitForStarted());
    ASSERT_TRUE(answer().startsWith("ready")) << "Mutter's remote desktop didn't start";
  }

  ~DesktopInput() { stop(); }

  void stop() {
    if (!mutter_) return;
    mutter_->closeWriteChannel();
    if (!mutter_->waitForFinished(3000)) mutter_->kill();
    mutter_.reset();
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
  void click(const QString& output, QPoint at) {
    ASSERT_TRUE(mutter_) << "no pointer on this desktop";
    send(QString("click %1 %2 %3").arg(output).arg(at.x()).arg(at.y()));
  }
  // The pointer there, no button pressed, as a hand hovers.
  void move(const QString& output, QPoint at) {
    ASSERT_TRUE(mutter_) << "no pointer on this desktop";
    send(QString("move %1 %2 %3").arg(output).arg(at.x()).arg(at.y()));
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

// The messages on the session bus that `rules` match, as dbus-monitor sees
// them.
class BusMessages {
 public:
  explicit BusMessages(const QStringList& rules) {
    monitor_.start("dbus-monitor", QStringList{"--session"} + rules);
    EXPECT_TRUE(monitor_.waitForStarted());
    // It listens once the bus has made it a monitor, which takes its name.
    waitFor([&] { return seen().contains("member=NameLost"); }, 5000ms);
  }
  ~BusMessages() {
    monitor_.terminate();
    if (!monitor_.waitForFinished(3000)) monitor_.kill();
  }
  // Everything seen so far, the messages' arguments among it.
  QString seen() {
    // Read in only when waited for: the test runs no event loop.
    monitor_.waitForReadyRead(50);
    seen_ += QString::fromUtf8(monitor_.readAllStandardOutput());
    return seen_;
  }

 private:
  QProcess monitor_;
  QString seen_;
};

// The calls of one method on the session bus: the desktop's access dialog
// each time its portal asks for it, the notifications we send.
class MethodCalls : public BusMessages {
 public:
  MethodCalls(const QString& interface, const QString& member)
      : BusMessages({QString("type='method_call',interface='%1',member='%2'").arg(interface, member)}), member_(member) {}
  // How many have been made so far.
  int count() { return seen().count("member=" + member_); }

 private:
  QString member_;
};

struct Notifications : MethodCalls {
  Notifications() : MethodCalls("org.freedesktop.Notifications", "Notify") {}
};

class AppOnWayland : public apptest::LaunchedApp {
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
    keepErrors = true;
    input.start();
  }

  void TearDown() override {
    LaunchedApp::TearDown();
    for (auto& helper : helpers) {
      helper->terminate();
      if (!helper->waitForFinished(3000)) helper->kill();
    }
    helpers.clear();
    coverWindow = nullptr;
  }

  fs::path configFolder() const override { return config; }
  // The session's own runtime and configuration folders: the Wayland socket,
  // and the settings its settings service writes.
  void desktopEnvironment(QProcessEnvironment&) const override {}

  void launch() { LaunchedApp::launch(saveFolder.string()); }

  // Up once it holds its bus name.
  void waitUntilUp() override {
    ASSERT_TRUE(waitFor(
        [] {
          return run("gdbus", {"call", "--session", "-d", "org.freedesktop.DBus", "-o", "/org/freedesktop/DBus", "-m",
                               "org.freedesktop.DBus.NameHasOwner", "dev.lumvik.Pictrove"})
                     .output.contains("true");
        },
        15000ms))
        << "the application didn't start: " << errors();
    std::this_thread::sleep_for(300ms);
  }

  // What the launcher's actions run: `Pictrove --intent <method>`.
  ToolRun intent(const QString& method, int timeoutMs = 20000) {
    return ours(QString::fromStdString(PICTROVE_APP), {"--intent", method}, timeoutMs);
  }

  // What the desktop's key bindings run: the forwarder beside the application.
  static QString forwarder() {
    return QString::fromStdString((fs::path(PICTROVE_APP).parent_path() / "Helpers" / "pictrove-intent").string());
  }
  ToolRun bound(const QStringList& arguments, int timeoutMs = 20000) { return ours(forwarder(), arguments, timeoutMs); }

  // One of our programs run to its end in the session, as the desktop runs it.
  ToolRun ours(const QString& program, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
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

  struct AgentAnswer {
    bool answered = false;
    int exitCode = -1;
    std::string out, err;
  };
  // An agent's request (the command-line tool's `words`) as answered once the
  // person allows it in the approval alert: Tab to Allow Once, then Space.
  AgentAnswer askAllowed(const QStringList& words) {
    std::unique_ptr<QProcess> tool = startAllowed(words);
    return tool ? answerOf(*tool) : AgentAnswer();
  }
  // The same request left running once allowed; none when the tool didn't start.
  std::unique_ptr<QProcess> startAllowed(const QStringList& words) {
    auto tool = std::make_unique<QProcess>();
    tool->setProcessEnvironment(environment());
    tool->setWorkingDirectory(QString::fromStdString(home.string()));
    tool->start(QString::fromStdString(PICTROVE_CLI), words);
    if (!tool->waitForStarted()) return nullptr;
    untilAlertIsUp(*tool);
    input.keys({"Tab", "space"});
    return tool;
  }
  // Until the approval alert for `tool`'s request has the keyboard, no
  // answer coming meanwhile: a while long enough for it to show, where
  // nothing tells of it.
  virtual void untilAlertIsUp(QProcess& tool) {
    tool.waitForFinished(3000);
    EXPECT_EQ(tool.state(), QProcess::Running) << "answered unasked";
  }
  static AgentAnswer answerOf(QProcess& tool) {
    AgentAnswer answer;
    if (!tool.waitForFinished(30000)) {
      tool.kill();
      tool.waitForFinished();
      return answer;
    }
    answer.answered = true;
    answer.exitCode = tool.exitCode();
    answer.out = tool.readAllStandardOutput().toStdString();
    answer.err = tool.readAllStandardError().toStdString();
    return answer;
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
    coverSaid.clear();
    ASSERT_TRUE(waitFor([&] { return readCover(*process).contains("shown"); }, 15000ms))
        << "the coloured window didn't show";
    helpers.push_back(std::move(process));
    coverWindow = helpers.back().get();
  }

  // Another program's copy on the clipboard, `text`, served until someone
  // else copies. The cover, which has the keyboard, copies it; without one,
  // wl-copy takes the keyboard for a moment to set it, which a busy desktop
  // may not let it keep the first time, so it is started again.
  bool anotherProgramCopies(const QString& text) {
    if (coverWindow != nullptr && coverFocused()) {
      coverWindow->write("copy " + text.toUtf8() + "\n");
      coverWindow->waitForBytesWritten();
      if (waitFor([&] { return run("wl-paste", {"--no-newline"}).output == text.toUtf8(); }, 10000ms)) return true;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
      auto other = std::make_unique<QProcess>();
      other->start("wl-copy", {"--foreground", text});
      if (!other->waitForStarted()) return false;
      helpers.push_back(std::move(other));
      if (waitFor([&] { return run("wl-paste", {"--no-newline"}).output == text.toUtf8(); }, 10000ms))
        return true;
    }
    return false;
  }

  // Whether the keyboard focus is in the cover's windows, as it last said.
  bool coverFocused() {
    if (coverWindow == nullptr) return false;
    const QStringList said = readCover(*coverWindow);
    for (auto it = said.rbegin(); it != said.rend(); ++it)
      if (*it == "focused" || *it == "unfocused") return *it == "focused";
    return false;
  }

  // How many times the cover said it lost the keyboard so far.
  long coverUnfocusings() { return coverWindow == nullptr ? 0 : readCover(*coverWindow).count("unfocused"); }

  // One new PNG in `folder` since there were `before`.
  fs::path newCapture(const fs::path& folder, std::size_t before, std::chrono::milliseconds limit = 15000ms) {
    std::vector<fs::path> files;
    EXPECT_TRUE(waitFor([&] { return (files = pngs(folder)).size() > before; }, limit))
        << "no new file in " << folder << "; " << errors();
    if (files.size() != before + 1) return {};
    return apptest::newest(files);
  }

  DesktopInput input;
  fs::path root, config;
  std::vector<std::unique_ptr<QProcess>> helpers;

 private:
  // Every line the cover said so far.
  QStringList readCover(QProcess& process) {
    process.waitForReadyRead(50);
    while (process.canReadLine()) coverSaid << QString::fromUtf8(process.readLine()).trimmed();
    return coverSaid;
  }
  QProcess* coverWindow = nullptr;
  QStringList coverSaid;
};

}  // namespace pictrove::waylandtest
