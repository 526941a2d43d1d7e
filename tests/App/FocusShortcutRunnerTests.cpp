/*
 * Runs small shell scripts through the shortcut runner to check its time limit, its lookup of
 * names on PATH and its callback. Scripts that stand in for shortcuts leave a marker file, and
 * whether that file exists tells if they ran. PATH and the current folder belong to the whole
 * process, so the fixture saves both before each test and puts them back after it.
 */
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <QObject>
#include <QTest>

#include "App/Recording/FocusShortcutRunner.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

using namespace std::chrono_literals;

class FocusRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    bin = folder.path() / "bin";
    std::filesystem::create_directories(bin);
    const char* path = std::getenv("PATH");
    // Copied into a string at once, because a later `setenv` may invalidate the pointer `getenv`
    // gave.
    savedPath = path ? path : "";
    savedDirectory = std::filesystem::current_path();
  }
  void TearDown() override {
    ::setenv("PATH", savedPath.c_str(), 1);
    std::filesystem::current_path(savedDirectory);
  }
  // A shell script in `bin` that leaves `marker` behind when it runs.
  std::filesystem::path script(const std::string& name, const std::string& body) {
    const auto p = bin / name;
    // The stream is a temporary that closes at the end of this statement. Linux refuses to execute
    // a file that is still open for writing.
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    ::chmod(p.c_str(), 0755);
    return p;
  }
  std::filesystem::path marker() const { return folder.path() / "ran"; }
  // Names `touch` by its full path, since the tests replace PATH with folders that don't hold it.
  std::string touchMarker() const { return "/usr/bin/touch '" + marker().string() + "'"; }

  TemporaryFolder folder;
  std::filesystem::path bin, savedDirectory;
  std::string savedPath;
};

TEST_F(FocusRunner, StopsAtTheLimitAndDrainsOutput) {
  // The background `sleep` inherits the output pipe and keeps it open after the shell is stopped,
  // so waiting for the end of output would take 15 seconds.
  const auto slow = script("slow", "sleep 15 & sleep 15");
  const auto start = std::chrono::steady_clock::now();
  const auto stopped = FocusShortcutRunner::execute(slow.string(), {}, 300ms);
  EXPECT_EQ(stopped.status, -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "the background child kept the call waiting";

  const auto chatty = script("chatty", "head -c 4000000 /dev/zero | tr '\\0' a; echo oops >&2; exit 3");
  const auto loud = FocusShortcutRunner::execute(chatty.string(), {}, 20s);
  EXPECT_EQ(loud.status, 3);
  // 4,000,000 bytes from standard output and the 5 of "oops" with its newline from standard error.
  // That is more than a pipe holds, so it must be read while the script runs.
  EXPECT_EQ(loud.output.size(), 4000000u + 5u);

  EXPECT_EQ(FocusShortcutRunner::execute((bin / "absent").string(), {}, 1s).status, -1);
  EXPECT_EQ(FocusShortcutRunner::list(), std::nullopt);
}

TEST_F(FocusRunner, RunsOnlyNamesFoundOnAbsolutePathEntries) {
  script("Focus On", touchMarker());
  ::setenv("PATH", ("relative:" + bin.string()).c_str(), 1);
  FocusShortcutRunner::run("  Focus On\n").get();
  EXPECT_TRUE(std::filesystem::exists(marker())) << "a name with spaces runs";
  std::filesystem::remove(marker());

  FocusShortcutRunner::run(" \n").get();
  FocusShortcutRunner::run("bin/Focus On").get();
  // From here the entry `bin` would lead to the script; from inside `bin` below, the empty entry
  // and the dot would.
  std::filesystem::current_path(folder.path());
  ::setenv("PATH", "bin::.", 1);
  FocusShortcutRunner::run("Focus On").get();
  std::filesystem::current_path(bin);
  FocusShortcutRunner::run("Focus On").get();
  EXPECT_FALSE(std::filesystem::exists(marker())) << "blank, slashed or relative-entry names never run";
}

TEST_F(FocusRunner, CallsBackOnTheGuiThreadOnlyWhileItsContextLives) {
  script("Focus Off", touchMarker());
  ::setenv("PATH", bin.c_str(), 1);
  QObject context;
  bool called = false;
  FocusShortcutRunner::runThen("Focus Off", &context, [&] { called = true; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return called; }, 5000));
  EXPECT_TRUE(std::filesystem::exists(marker()));

  bool calledLate = false;
  auto* gone = new QObject;
  FocusShortcutRunner::runThen("Focus Off", gone, [&] { calledLate = true; });
  // Deleted before the event loop runs again, so the callback can't have been delivered yet.
  delete gone;
  QTest::qWait(400);
  EXPECT_FALSE(calledLate);
}

}  // namespace
}  // namespace pictrove
