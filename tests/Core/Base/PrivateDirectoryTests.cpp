#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "Core/AI/SearchIndexStore.h"
#include "Core/Agents/AgentLogStore.h"
#include "Core/Base/CoalescedFile.h"
#include "Core/Base/Environment.h"
#include "Core/Base/PrivateDirectory.h"
#include "Core/History/HistoryStore.h"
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

// The usual mask, which would leave folders made the ordinary way open to
// everyone's reading.
class UsualMask : public ::testing::Test {
 protected:
  void SetUp() override { before_ = ::umask(022); }
  void TearDown() override { ::umask(before_); }

 private:
  mode_t before_ = 0;
};

// The folders made on the way to a private one, as $XDG_DATA_HOME/Pictrove
// on the way to its Packs, are private too; a folder that was there already
// is left as it was.
TEST_F(UsualMask, FoldersMadeOnTheWayArePrivateAndThoseThereStayAsTheyWere) {
  TemporaryFolder folder;
  const auto home = folder.path() / "home";
  std::filesystem::create_directory(home);
  ::chmod(home.c_str(), 0755);
  const auto data = home / ".local" / "share" / "Pictrove";
  ASSERT_FALSE(PrivateDirectory::ensure(data / "Packs"));
  for (const auto& made : {data / "Packs", data, data.parent_path(), data.parent_path().parent_path()})
    EXPECT_EQ(permissionBitsOf(made), 0700u) << made;
  EXPECT_EQ(permissionBitsOf(home), 0755u);

  // Only what is missing is made, and nothing there is changed.
  ASSERT_FALSE(PrivateDirectory::makeMissing(home / "a" / "b"));
  EXPECT_EQ(permissionBitsOf(home / "a"), 0700u);
  EXPECT_EQ(permissionBitsOf(home / "a" / "b"), 0700u);
  ::chmod((home / "a").c_str(), 0750);
  EXPECT_FALSE(PrivateDirectory::makeMissing(home / "a"));
  EXPECT_EQ(permissionBitsOf(home / "a"), 0750u);
  std::ofstream(home / "file") << "x";
  EXPECT_EQ(PrivateDirectory::makeMissing(home / "file" / "c"), std::errc::not_a_directory);
  EXPECT_EQ(PrivateDirectory::makeMissing(home / "file"), std::errc::not_a_directory);
  std::filesystem::create_symlink(home / "a", home / "toA");
  EXPECT_FALSE(PrivateDirectory::makeMissing(home / "toA"));

  // A folder that must be new: made with what is missing above it, never
  // one another run took first.
  ASSERT_FALSE(PrivateDirectory::makeNew(home / "c" / "d"));
  EXPECT_EQ(permissionBitsOf(home / "c"), 0700u);
  EXPECT_EQ(permissionBitsOf(home / "c" / "d"), 0700u);
  EXPECT_EQ(PrivateDirectory::makeNew(home / "c" / "d"), std::errc::file_exists);
}

// The records kept in the data folder make it private when they are the
// first to be written there.
TEST_F(UsualMask, TheDataFolderIsPrivateWhicheverRecordMakesIt) {
  struct Case {
    const char* what;
    std::function<std::error_code(const std::filesystem::path&)> save;
  };
  const Case cases[] = {
      {"the history", [](const auto& data) { return HistoryStore(data / "History.json").save({}); }},
      {"the search index", [](const auto& data) { return SearchIndexStore(data / "SearchIndex.json").save({}); }},
      {"the agent log", [](const auto& data) { return AgentLogStore(data / "Agent Log.json").save({}); }},
      {"the sync state, in a folder of its own",
       [](const auto& data) {
         CoalescedFile state(data / "Sync" / "State.json", {0600, 0700});
         state.write("{}");
         return state.lastError();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryFolder folder;
    const auto data = folder.path() / "share" / "Pictrove";
    ASSERT_FALSE(c.save(data));
    EXPECT_EQ(permissionBitsOf(data), 0700u);
    EXPECT_EQ(permissionBitsOf(data.parent_path()), 0700u);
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
