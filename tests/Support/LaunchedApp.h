#pragma once
// The built application started by a test on a desktop the suite set up
// (an X server, a headless Wayland desktop): its private folders, the
// settings it starts on, and its end; with the small tools such tests use to
// run peers and wait for what they write.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QProcess>
#include <QProcessEnvironment>

#include "Core/Base/Json.h"

namespace pictrove::apptest {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct ToolRun {
  int exitCode = -1;  // -1 when it didn't end in time or crashed
  QByteArray output, errors;
};

// Runs a peer tool to its end (killed after `timeoutMs`), `input` on its
// standard input.
inline ToolRun run(const QString& program, const QStringList& arguments, int timeoutMs = 10000,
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

// How many times longer than the release build's the waits are: the debug
// preset's sanitizers slow the application several times over, and its test
// environment says by how much (PICTROVE_TEST_WAIT_SCALE).
inline double waitScale() {
  bool ok = false;
  double scale = qEnvironmentVariable("PICTROVE_TEST_WAIT_SCALE").toDouble(&ok);
  return ok && scale >= 1 ? scale : 1;
}

// `limit` as this build's waits take it.
inline std::chrono::milliseconds scaled(std::chrono::milliseconds limit) {
  return std::chrono::milliseconds(std::llround(double(limit.count()) * waitScale()));
}

inline bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5000ms) {
  auto end = std::chrono::steady_clock::now() + scaled(limit);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(30ms);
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

// The file written last; none for none.
inline fs::path newest(const std::vector<fs::path>& files) {
  if (files.empty()) return {};
  return *std::max_element(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return fs::last_write_time(a) < fs::last_write_time(b);
  });
}

// A test with the application: `home` its own, the rest as the desktop's
// fixture says.
class LaunchedApp : public ::testing::Test {
 protected:
  void TearDown() override { quit(); }

  // The environment it runs in: the test runner's, with a home, data, cache,
  // state and temporary folder of the test's own, what the desktop adds
  // (`desktopEnvironment`) and then `extraEnvironment`.
  QProcessEnvironment environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    auto set = [&](const char* name, const fs::path& p) { env.insert(name, QString::fromStdString(p.string())); };
    set("HOME", home);
    set("XDG_DATA_HOME", home / "data");
    set("XDG_CACHE_HOME", home / "cache");
    set("XDG_STATE_HOME", home / "state");
    set("TMPDIR", home / "tmp");
    set("PICTROVE_STALL_LOG", stallLog());
    desktopEnvironment(env);
    for (const auto& [name, value] : extraEnvironment) env.insert(name, value);
    return env;
  }

  // The version of the bundle the build made.
  static std::string bundleVersion() {
    std::ifstream in(fs::path(PICTROVE_BUNDLE) / "Info.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Json info = Json::parse(text, nullptr, false);
    return info.is_object() && info.contains("CFBundleShortVersionString")
               ? info["CFBundleShortVersionString"].get<std::string>()
               : std::string();
  }

  void launch(const std::string& saveFolderPath) {
    launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolderPath +
               R"("}})");
  }

  // Starts the application on the given defaults file text and waits until
  // it is up (`waitUntilUp`). Unless the text says otherwise, this version's
  // notes count as seen, so What's New doesn't open over what a test looks at.
  void launchWith(const std::string& defaultsJson) {
    Json defaults = Json::parse(defaultsJson, nullptr, false);
    if (defaults.is_object() && !defaults.contains("whatsNew.lastSeenVersion"))
      defaults["whatsNew.lastSeenVersion"] = bundleVersion();
    fs::create_directories(configFolder());
    std::ofstream(configFolder() / "defaults.json") << (defaults.is_object() ? defaults.dump() : defaultsJson);
    startApp();
  }

  // Starts the application on the settings it finds (none, on a fresh home),
  // and waits until it is up.
  void startApp() {
    app = std::make_unique<QProcess>();
    app->setProcessEnvironment(environment());
    // Into a file where the test reads them: nothing reads a pipe while a
    // test waits.
    if (keepErrors) app->setStandardErrorFile(QString::fromStdString(errorsFile().string()));
    else app->setProcessChannelMode(QProcess::ForwardedChannels);
    if (launcher.isEmpty()) app->start(QString::fromStdString(PICTROVE_APP), {});
    else app->start(launcher.front(), launcher.mid(1) << QString::fromStdString(PICTROVE_APP));
    ASSERT_TRUE(app->waitForStarted());
    waitUntilUp();
  }

  // What the application wrote to its standard error so far, where the
  // test keeps it (`keepErrors`).
  std::string errors() const {
    std::ifstream in(errorsFile());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  fs::path errorsFile() const { return home / "errors.txt"; }

  void quit() {
    if (!app) return;
    app->terminate();
    if (!app->waitForFinished(int(scaled(5000ms).count()))) app->kill();
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit) << errors();
    app.reset();
    reportStalls();
    // Nothing of ours ever went through the temporary folder.
    EXPECT_TRUE(fs::is_empty(home / "tmp"));
  }

  // Where the application notes each time its event loop stood still for
  // more than 100 ms; listed with the test, failing only a test that asks
  // (`stallsOver`).
  fs::path stallLog() const { return home / "stalls.log"; }
  // The notes of stand-stills longer than `limit` in this test so far, of
  // every start.
  std::vector<std::string> stallsOver(std::chrono::milliseconds limit) const {
    std::vector<std::string> all = stallsReported, over;
    std::ifstream in(stallLog());
    for (std::string line; std::getline(in, line);) all.push_back(line);
    for (const std::string& line : all) {
      long ms = 0;
      if (std::sscanf(line.c_str(), "stall %ld ms", &ms) == 1 && ms > limit.count()) over.push_back(line);
    }
    return over;
  }
  void reportStalls() {
    std::ifstream in(stallLog());
    for (std::string line; std::getline(in, line);) {
      std::cout << "[  STALL   ] " << ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() << "."
                << ::testing::UnitTest::GetInstance()->current_test_info()->name() << ": " << line << std::endl;
      stallsReported.push_back(line);
    }
    std::error_code ignored;
    fs::remove(stallLog(), ignored);
  }
  std::vector<std::string> stallsReported;

  // Every folder under the home, with its mode.
  std::vector<std::pair<fs::path, unsigned>> foldersUnderHome() const {
    std::vector<std::pair<fs::path, unsigned>> out;
    for (const auto& entry : fs::recursive_directory_iterator(home, fs::directory_options::skip_permission_denied)) {
      struct stat info {};
      if (::lstat(entry.path().c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        out.emplace_back(entry.path(), info.st_mode & 07777);
    }
    return out;
  }

  // Where the application reads its settings.
  virtual fs::path configFolder() const = 0;
  // The desktop's part of the environment: its display, bus, runtime folder.
  virtual void desktopEnvironment(QProcessEnvironment& env) const = 0;
  // Returns once the application started by `launchWith` is up.
  virtual void waitUntilUp() = 0;

  fs::path home;
  fs::path saveFolder;
  // Set for the application on top of the private folders.
  std::map<QString, QString> extraEnvironment;
  // Its standard error kept in `errorsFile` rather than passed on.
  bool keepErrors = false;
  // A program and its arguments that start the application, given its path
  // last (a shell that sets a limit first); none starts it directly.
  QStringList launcher;
  std::unique_ptr<QProcess> app;
};

}  // namespace pictrove::apptest
