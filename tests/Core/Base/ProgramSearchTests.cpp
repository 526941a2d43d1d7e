/*
 * Checks how a search path in the form of PATH is split into folders, and how a program name is
 * looked up in them. Empty and relative entries are dropped, so the result can't depend on the
 * working folder. The second test changes that folder for the whole process and puts it back at
 * its end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "Core/Base/ProgramSearch.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

TEST(ProgramSearch, OnlyAbsoluteEntriesAreSearchedEachOnce) {
  struct Case {
    const char* path;
    std::vector<std::string> folders;
  } cases[] = {
      {"/usr/bin:/bin", {"/usr/bin", "/bin"}},
      {"", {}},
      {":", {}},
      {"::/a::", {"/a"}},
      {".:./bin:bin:~/bin:/a", {"/a"}},
      {"/a:/b/:/a/:/", {"/a", "/b", "/"}},
  };
  // A trailing slash goes before duplicates are compared: in "/a:/b/:/a/:/" the third entry is
  // "/a" again and is dropped, while the root stays "/".
  for (const Case& c : cases) EXPECT_EQ(ProgramSearch::folders(c.path), c.folders) << c.path;
}

// Run from a folder holding a program of the same name, so that any entry
// read as the working folder would find it there.
TEST(ProgramSearch, FindsARunnableFileInAnAbsoluteFolderNeverTheWorkingOne) {
  TemporaryFolder folder;
  const fs::path bin = folder.path() / "bin", here = folder.path() / "here";
  fs::create_directories(bin / "a dir");
  fs::create_directories(here);
  // The stream creates files without the execute bit, so the wanted mode is set afterwards.
  auto program = [](const fs::path& p, mode_t mode) {
    std::ofstream(p) << "#!/bin/sh\n";
    ::chmod(p.c_str(), mode);
  };
  program(bin / "tool", 0755);
  program(bin / "plain", 0644);
  program(here / "tool", 0755);
  program(here / "only-here", 0755);
  const std::string abs = bin.string();
  struct Case {
    const char* what;
    // Kept as std::string so that a name can hold a NUL. Cut short at it, "tool\0x" would become
    // "tool", which exists.
    std::string name, path;
    std::optional<std::string> found;
  } cases[] = {
      {"in an absolute folder", "tool", "/nonexistent:" + abs, abs + "/tool"},
      {"the first one that has it", "tool", abs + ":" + here.string(), abs + "/tool"},
      {"an empty entry is not the working folder", "only-here", ":" + abs + ":", std::nullopt},
      {"nor is \".\"", "only-here", ".", std::nullopt},
      {"nor a relative entry", "tool", "../here:here", std::nullopt},
      {"not runnable", "plain", abs, std::nullopt},
      {"a folder", "a dir", abs, std::nullopt},
      {"a name with a slash", "bin/tool", folder.path().string(), std::nullopt},
      {"dot dot", "..", abs + "/a dir", std::nullopt},
      {"empty name", "", abs, std::nullopt},
      {"a name with a NUL", std::string("tool\0x", 6), abs, std::nullopt},
  };
  const fs::path previous = fs::current_path();
  fs::current_path(here);
  for (const Case& c : cases) EXPECT_EQ(ProgramSearch::find(c.name, c.path), c.found) << c.what;
  fs::current_path(previous);
}

}  // namespace
}  // namespace pictrove
