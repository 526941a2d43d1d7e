/*
 * Checks making files that must never replace what is already there, moving them, and clearing
 * away what an interrupted write leaves behind. Several tests run their body twice, once on the
 * folder as it is and once with a RefusingLinks object alive, which sends the same calls down
 * their other route. The fork test joins the two halves: a killed NewFile::create leaves at most a
 * temporary file, and LeftoverFiles::remove takes that only once it counts as old.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "Core/Base/AtomicFile.h"
#include "Core/Base/LeftoverFiles.h"
#include "Core/Base/NewFile.h"
#include "tests/Core/Base/FileSystemStandIn.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

// Sorted because directory_iterator promises no order, and the tests compare whole lists.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

unsigned modeOf(const std::filesystem::path& path) {
  // lstat describes a link itself, not its target. The struct starts zeroed, so a path that isn't
  // there gives mode 0, which matches none of the expected modes.
  struct stat info {};
  ::lstat(path.c_str(), &info);
  // Drops the file type and keeps the permission bits together with setuid, setgid and sticky.
  return info.st_mode & 07777;
}

// Every way of making the file: the usual folder, and one that refuses links
// and renames without replacing, where the file is written in place.
TEST(NewFile, WritesLongNamesAndNeverReplacesOnAnyFolder) {
  for (bool refusing : {false, true}) {
    SCOPED_TRACE(refusing ? "folder refusing links" : "ordinary folder");
    std::optional<FileSystemStandIn::RefusingLinks> standIn;
    if (refusing) standIn.emplace();
    TemporaryFolder folder;
    // The longest name a folder takes is 255 bytes; a temporary name built
    // from it must not be longer.
    const std::string longName = std::string(246, 'a') + ".png";
    // 246 letters and the 4 bytes of ".png" make 250, which leaves 5 bytes below the limit: too
    // few for a UUID added to the full name.
    ASSERT_EQ(longName.size(), 250u);
    for (const std::string& name : {std::string("Shot.png"), longName}) {
      auto path = folder.path() / name;
      // An error code converts to true when it holds an error, so ASSERT_FALSE here means that the
      // write succeeded.
      ASSERT_FALSE(NewFile::write(path, "first", 0600)) << name.size();
      EXPECT_EQ(AtomicFile::read(path), "first");
      EXPECT_EQ(modeOf(path), 0600u);
      EXPECT_EQ(NewFile::write(path, "second"), std::errc::file_exists);
      EXPECT_EQ(AtomicFile::read(path), "first");
    }
    // The link's target doesn't exist, so exists() would call the name free although it is taken.
    // A write that followed the link would create "nowhere", which the check below rules out.
    std::filesystem::create_symlink(folder.path() / "nowhere", folder.path() / "dangling");
    EXPECT_EQ(NewFile::write(folder.path() / "dangling", "x"), std::errc::file_exists);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "nowhere"));
    // Byte order puts the capital S first. The exact list also proves that no temporary file
    // stayed behind.
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"Shot.png", longName, "dangling"}));
  }
}

TEST(NewFile, AFailedFillLeavesNothing) {
  for (bool refusing : {false, true}) {
    std::optional<FileSystemStandIn::RefusingLinks> standIn;
    if (refusing) standIn.emplace();
    TemporaryFolder folder;
    // The callback gets the open descriptor, and the error it returns is what create returns. Four
    // bytes are already written by then, so there is something to clean up.
    auto error = NewFile::create(folder.path() / "Shot.png", [](int fd) {
      (void)!::write(fd, "half", 4);
      return std::make_error_code(std::errc::no_space_on_device);
    });
    EXPECT_EQ(error, std::errc::no_space_on_device);
    EXPECT_TRUE(namesIn(folder.path()).empty()) << refusing;
  }
}

TEST(NewFile, MovesWithoutReplacingAndSaysWhenTheFolderAllowsNeitherWay) {
  TemporaryFolder folder;
  auto a = folder.path() / "a", b = folder.path() / "b";
  std::ofstream(a) << "a";
  std::ofstream(b) << "b";
  EXPECT_EQ(NewFile::move(a, b), std::errc::file_exists);
  EXPECT_EQ(AtomicFile::read(b), "b");
  ASSERT_FALSE(NewFile::move(a, folder.path() / "c"));
  EXPECT_FALSE(std::filesystem::exists(a));
  FileSystemStandIn::RefusingLinks standIn;
  // With neither way open, move reports that instead of falling back to a plain rename, which
  // could replace a file. "c" keeps its name and contents.
  EXPECT_EQ(NewFile::move(folder.path() / "c", folder.path() / "d"), std::errc::operation_not_supported);
  EXPECT_EQ(AtomicFile::read(folder.path() / "c"), "a");
}

TEST(NewFile, NewNamesAndRenamesAreFlushedToTheFolder) {
  TemporaryFolder folder;
  // Empties the record of flushes made before this point, so that each later call shows only the
  // flush of the write just above it.
  FileSystemStandIn::takeFlushedFolders();
  ASSERT_FALSE(NewFile::write(folder.path() / "Shot.png", "x"));
  EXPECT_EQ(FileSystemStandIn::takeFlushedFolders(), std::vector{folder.path()});
  ASSERT_FALSE(AtomicFile::write(folder.path() / "History.json", "{}"));
  EXPECT_EQ(FileSystemStandIn::takeFlushedFolders(), std::vector{folder.path()});
  ASSERT_FALSE(AtomicFile::writeForPeer(folder.path() / "connection.json", "{}"));
  EXPECT_EQ(FileSystemStandIn::takeFlushedFolders(), std::vector{folder.path()});
}

// A write killed half way leaves no file under the final name; where the
// folder forces a temporary name, the next start removes it once it is old.
TEST(NewFile, AKilledWriteLeavesNothingTheNextStartKeeps) {
  for (bool refusing : {false, true}) {
    SCOPED_TRACE(refusing ? "folder refusing links" : "ordinary folder");
    TemporaryFolder folder;
    int ready[2];
    // The pipe has to exist before the fork for both processes to share it.
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    if (child == 0) {
      // Built in the child only, so the parent's own file calls below are not affected.
      std::optional<FileSystemStandIn::RefusingLinks> standIn;
      if (refusing) standIn.emplace();
      // Where links are refused, the unnamed file is filled first and given
      // up; the kill comes while the named temporary file is written.
      int calls = 0;
      NewFile::create(folder.path() / "Shot.png", [&](int fd) -> std::error_code {
        (void)!::write(fd, "half", 4);
        // On an ordinary folder the first call makes calls 1 and goes straight on to signal. On a
        // refusing one the first call returns success at 1, and the second, at 2, signals and
        // waits to be killed.
        if (++calls < (refusing ? 2 : 1)) return {};
        (void)!::write(ready[1], "x", 1);
        ::pause();
        return {};
      });
      ::_exit(0);
    }
    char byte;
    // Blocks until the child has written "half" and sits inside the callback, so the kill can't
    // come too early.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Shot.png"));

    // Left alone while young, since another copy may still be writing it.
    auto left = namesIn(folder.path());
    // An unnamed file disappears with its last descriptor when the child dies; a named temporary
    // file stays, so the refusing folder holds one.
    ASSERT_EQ(left.size(), refusing ? 1u : 0u);
    EXPECT_EQ(LeftoverFiles::remove(folder.path()), 0u);
    EXPECT_EQ(namesIn(folder.path()), left);
    // A negative age makes even a file written this moment old enough, which saves the test a
    // wait.
    EXPECT_EQ(LeftoverFiles::remove(folder.path(), std::chrono::seconds(-5)), left.size());
    EXPECT_TRUE(namesIn(folder.path()).empty());
  }
}

TEST(LeftoverFiles, OnlyOurOwnOldTemporaryFilesGo) {
  TemporaryFolder folder;
  const std::string uuid = "0F8C1B7E-2D4A-4C39-9E51-7A6B3C2D1E0F";
  struct Case {
    std::string name;
    bool removed;
  };
  // The digits after ".pictrove-" must be sixteen and in capitals, so "0123" and the lower-case
  // name stay. With a UUID, ".part" also needs the leading dot, which "notes." lacks, while ".tmp"
  // goes without one.
  const Case cases[] = {
      {".pictrove-0123456789ABCDEF.part", true},
      {".Screenshot 2026-06-12 at 03.22.47.png." + uuid + ".part", true},
      {"History.json." + uuid + ".tmp", true},
      {".pictrove-0123.part", false},
      {".pictrove-0123456789abcdef.part", false},
      {"Screenshot.png", false},
      {".Screenshot.png.part", false},
      {"notes." + uuid + ".part", false},
      {"connection.json.part", false},
  };
  // Fresh files would be left alone whatever their name, so each case is dated five minutes back
  // to let the name decide.
  auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
  for (const Case& c : cases) {
    std::ofstream(folder.path() / c.name) << "x";
    std::filesystem::last_write_time(folder.path() / c.name, old);
  }
  // A folder or a link with such a name is not ours to remove.
  std::filesystem::create_directory(folder.path() / ".pictrove-AAAAAAAAAAAAAAAA.part");
  std::filesystem::create_symlink("Screenshot.png", folder.path() / ".pictrove-BBBBBBBBBBBBBBBB.part");
  // Counts just the three cases marked true, not the folder or the link.
  EXPECT_EQ(LeftoverFiles::remove(folder.path()), 3u);
  for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(folder.path() / c.name), !c.removed) << c.name;
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / ".pictrove-AAAAAAAAAAAAAAAA.part"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / ".pictrove-BBBBBBBBBBBBBBBB.part"));
  // A folder that doesn't exist counts as nothing removed.
  EXPECT_EQ(LeftoverFiles::remove(folder.path() / "missing"), 0u);
}

}  // namespace
}  // namespace pictrove
