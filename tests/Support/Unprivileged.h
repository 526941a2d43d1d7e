#pragma once
// A test of what a person's own rights refuse (a folder they can't write)
// checks nothing as root, who writes anywhere, and CI runs as root. As root,
// such a test runs itself again, in a process of its own, as the user
// "nobody" (through setpriv, every capability given up), with a private home
// and XDG folders, and that run's verdict is the test's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/Support/ProgramRun.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove::Unprivileged {

inline constexpr uid_t nobody = 65534;

// Whether the test's body runs here: true for a user without root's rights.
// As root, the same test runs as nobody, its outcome is checked, and the
// answer is false.
inline bool here() {
  if (::geteuid() != 0) return true;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  EXPECT_FALSE(error) << error.message();
  TemporaryFolder scratch;
  ProgramOptions options;
  options.environment = privateEnvironment(scratch.path() / "private");
  options.directory = scratch.path();
  ::chown(scratch.path().c_str(), nobody, nobody);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch.path(), error))
    ::chown(entry.path().c_str(), nobody, nobody);
  ProgramRun run = runProgram("/usr/bin/setpriv",
                              {"--reuid=65534", "--regid=65534", "--clear-groups", "--inh-caps=-all",
                               "--bounding-set=-all", self.string(), "--gtest_filter=" + filter},
                              options);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("[  PASSED  ] 1 test."), std::string::npos) << "as nobody:\n" << run.out << run.err;
  EXPECT_EQ(run.out.find("[  SKIPPED ]"), std::string::npos) << "as nobody:\n" << run.out;
  return false;
}

}  // namespace pictrove::Unprivileged
