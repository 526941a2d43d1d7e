#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "Core/Base/Environment.h"
#include "Core/Base/PrivateDirectory.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

unsigned permissionBitsOf(const std::filesystem::path& p) {
  struct stat info {};
  ::lstat(p.c_str(), &info);
  return info.st_mode & 07777;
}

// The one rule the private temporary folder, the held captures, the
// history's copies and the agent link all follow.
TEST(PrivateDirectory, MakesOrClosesAFolderOfOurOwnAndRefusesTheRest) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> arrange;
    bool accepted;
  };
  const Case cases[] = {
      {"missing, with missing parents", [](const auto&) {}, true},
      {"already private", [](const auto& p) { std::filesystem::create_directories(p), ::chmod(p.c_str(), 0700); }, true},
      {"readable by others", [](const auto& p) { std::filesystem::create_directories(p), ::chmod(p.c_str(), 0755); }, true},
      {"writable by others", [](const auto& p) { std::filesystem::create_directories(p), ::chmod(p.c_str(), 0777); }, false},
      {"writable by the group", [](const auto& p) { std::filesystem::create_directories(p), ::chmod(p.c_str(), 0770); }, false},
      {"a link to a folder",
       [](const auto& p) {
         std::filesystem::create_directories(p.parent_path() / "real");
         ::chmod((p.parent_path() / "real").c_str(), 0700);
         std::filesystem::create_directory_symlink(p.parent_path() / "real", p);
       },
       false},
      {"a file", [](const auto& p) { std::filesystem::create_directories(p.parent_path()), std::ofstream(p) << "x"; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryFolder folder;
    auto path = folder.path() / "a" / "b" / "pictrove";
    c.arrange(path);
    auto error = PrivateDirectory::ensure(path);
    EXPECT_EQ(!error, c.accepted) << error.message();
    if (c.accepted) {
      EXPECT_EQ(permissionBitsOf(path), 0700u);
    }
  }
  // Someone else's folder is refused (only root can make one here).
  if (::geteuid() == 0) {
    TemporaryFolder folder;
    auto path = folder.path() / "theirs";
    std::filesystem::create_directory(path);
    ::chmod(path.c_str(), 0700);
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    EXPECT_EQ(PrivateDirectory::ensure(path), std::errc::permission_denied);
  }
}

TEST(Environment, EntriesReadLikeTheProcessEnvironment) {
  Environment environment = environmentOf({"HOME=/home/ada", "EMPTY=", "XDG_RUNTIME_DIR=/run/user/1000", "HOMEX=/no"});
  EXPECT_EQ(environment("HOME"), "/home/ada");
  EXPECT_EQ(environment("XDG_RUNTIME_DIR"), "/run/user/1000");
  EXPECT_EQ(environment("EMPTY"), std::nullopt);
  EXPECT_EQ(environment("HOM"), std::nullopt);
  EXPECT_EQ(environment("MISSING"), std::nullopt);
  ::setenv("PICTROVE_TEST_VARIABLE", "", 1);
  EXPECT_EQ(processEnvironment()("PICTROVE_TEST_VARIABLE"), std::nullopt);
  ::setenv("PICTROVE_TEST_VARIABLE", "x", 1);
  EXPECT_EQ(processEnvironment()("PICTROVE_TEST_VARIABLE"), "x");
  ::unsetenv("PICTROVE_TEST_VARIABLE");
}

}  // namespace
}  // namespace pictrove
