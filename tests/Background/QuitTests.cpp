// A program asked to quit while its work runs: it leaves within the bound,
// without spinning, and a file being written is whole or not there at all.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/Support/ProgramRun.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::chrono::milliseconds cpuTime(const rusage& usage) {
  using namespace std::chrono;
  return duration_cast<milliseconds>(seconds(usage.ru_utime.tv_sec) + microseconds(usage.ru_utime.tv_usec) +
                                     seconds(usage.ru_stime.tv_sec) + microseconds(usage.ru_stime.tv_usec));
}

TEST(Quit, WorkRunningAtQuitIsStoppedOrWaitedForWithinTheBoundAndNothingIsHalfWritten) {
  struct Case {
    const char* name;
    int writeMs;        // how long the writer takes; the bound is 500 ms
    bool whole;         // whether the file is there (and whole) afterwards
  };
  const Case cases[] = {
      {"a write that ends within the bound is waited for", 200, true},
      {"a write of 2 s is left behind at the bound", 2000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    const fs::path out = folder.path() / "out", err = folder.path() / "err";
    std::vector<std::string> environment = privateEnvironment(folder.path() / "private");
    std::vector<char*> block = environmentBlock(environment);
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = startProgram(PICTROVE_QUIT_PROBE, {folder.path().string(), std::to_string(c.writeMs)},
                             folder.path(), out, err, block.data());
    ASSERT_GT(pid, 0);
    int status = 0;
    rusage usage{};
    ASSERT_EQ(::wait4(pid, &status, 0, &usage), pid);
    const auto took = std::chrono::steady_clock::now() - started;

    ASSERT_TRUE(WIFEXITED(status)) << slurp(err);
    EXPECT_EQ(WEXITSTATUS(status), 0) << slurp(err);
    // 100 ms before the quit, the bound of 500 ms, and room for a slow start.
    EXPECT_LT(took, 1500ms);
    EXPECT_TRUE(fs::exists(folder.path() / "Reader.stopped")) << "the reading work didn't see the stop";
    const fs::path whole = folder.path() / "Whole.txt";
    EXPECT_EQ(fs::exists(whole), c.whole);
    if (fs::exists(whole)) {
      EXPECT_TRUE(slurp(whole).ends_with("end\n"));
    }
    // Waiting sleeps: a spinning wait would burn about what it waited.
    EXPECT_LT(cpuTime(usage), 250ms) << "the program used " << cpuTime(usage).count() << " ms of CPU";
  }
}

}  // namespace
}  // namespace pictrove
