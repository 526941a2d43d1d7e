/*
 * Checks where the private folder is put, which permission bits it gets and when it is refused.
 * The environment is passed in as a lookup function instead of being set in the process, so the
 * cases can point the folder into temporary directories. A refused root comes back as an empty
 * path with the error code set.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "Platform/Linux/Files/PrivateFolder.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

// The lambda holds its own copy of the map, so it may outlive this call. A name missing from the
// map reads as an unset variable.
Environment env(std::map<std::string, std::string> values) {
  return [values](const char* name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

unsigned permissionBitsOf(const std::filesystem::path& p) {
  struct stat info {};
  ::lstat(p.c_str(), &info);
  // The mask keeps the nine permission bits: a folder's mode 040700 compares as 0700.
  return info.st_mode & 0777;
}

TEST(PrivateFolder, RuntimeDirectoryFirstThenCache) {
  TemporaryFolder t;
  std::error_code error;
  auto root = PrivateFolder::root(env({{"XDG_RUNTIME_DIR", t.path().string()}}), error);
  EXPECT_FALSE(error);
  EXPECT_EQ(root, t.path() / "pictrove");
  EXPECT_EQ(permissionBitsOf(root), 0700u);

  // With no XDG_RUNTIME_DIR and no XDG_CACHE_HOME the root falls back to .cache under HOME.
  auto cached = PrivateFolder::root(env({{"HOME", t.path().string()}}), error);
  EXPECT_FALSE(error);
  EXPECT_EQ(cached, t.path() / ".cache" / "pictrove" / "tmp");
  auto held = PrivateFolder::folder(env({{"XDG_CACHE_HOME", (t.path() / "c").string()}}), "Pictrove Held", error);
  EXPECT_FALSE(error);
  EXPECT_EQ(held, t.path() / "c" / "pictrove" / "tmp" / "Pictrove Held");
}

TEST(PrivateFolder, RefusesLinksAndFoldersOthersMayWriteInto) {
  TemporaryFolder t;
  std::error_code error;
  std::filesystem::create_directory(t.path() / "elsewhere");
  std::filesystem::create_directory_symlink(t.path() / "elsewhere", t.path() / "pictrove");
  EXPECT_TRUE(PrivateFolder::root(env({{"XDG_RUNTIME_DIR", t.path().string()}}), error).empty());
  EXPECT_TRUE(error);

  TemporaryFolder u;
  std::filesystem::create_directory(u.path() / "pictrove");
  ::chmod((u.path() / "pictrove").c_str(), 0777);
  EXPECT_TRUE(PrivateFolder::root(env({{"XDG_RUNTIME_DIR", u.path().string()}}), error).empty());
  EXPECT_TRUE(error);

  // One others could only read is closed to them.
  ::chmod((u.path() / "pictrove").c_str(), 0755);
  // The error still holds the refusal above, so a success has to clear it.
  EXPECT_EQ(PrivateFolder::root(env({{"XDG_RUNTIME_DIR", u.path().string()}}), error), u.path() / "pictrove");
  EXPECT_FALSE(error);
  EXPECT_EQ(permissionBitsOf(u.path() / "pictrove"), 0700u);
}

TEST(PrivateFolder, CreateFileIsExclusiveAndPrivate) {
  TemporaryFolder t;
  auto file = t.path() / "capture.png";
  EXPECT_FALSE(PrivateFolder::createFile(file, "one"));
  EXPECT_EQ(permissionBitsOf(file), 0600u);
  EXPECT_TRUE(PrivateFolder::createFile(file, "two"));
  std::ifstream in(file);
  std::string contents((std::istreambuf_iterator<char>(in)), {});
  // The refused second call left the first contents in place.
  EXPECT_EQ(contents, "one");
  std::filesystem::create_symlink(file, t.path() / "link.png");
  EXPECT_TRUE(PrivateFolder::createFile(t.path() / "link.png", "x"));
}

}  // namespace
}  // namespace pictrove
