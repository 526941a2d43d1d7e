/*
 * Checks moving a file to a new name without replacing what is there, both by rename on one file
 * system and by copy and remove across two. Most tests run their steps once per entry in movers,
 * with new folders and disks each time, so the in-process and child-process ways must give the
 * same outcome. An outcome carries two error codes: error for the move itself, and originalLeft
 * for an original that stayed behind after a good copy. The tests that need a second file system
 * mount a SmallDisk and skip when it can't be mounted.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <random>

#include "Core/Base/AtomicFile.h"
#include "Platform/Linux/Files/ExtendedFileAttributes.h"
#include "Platform/Linux/Files/FileMove.h"
#include "tests/Support/SmallDisk.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

constexpr std::string_view label = "dev.lumvik.pictrove.label";

// The fixed seed gives the same bytes on every run, so a test can compare a copy with the string
// it wrote.
std::string noise(std::size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Directory order is unspecified, hence the sort. Hidden names are listed too, so a leftover
// temporary file would show up here.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Both ways of moving behave alike; the second copies in a child process.
struct Mover {
  const char* name;
  FileMove::Outcome (*move)(const std::filesystem::path&, const std::filesystem::path&);
};
constexpr Mover movers[] = {{"in this process", FileMove::withoutReplacing},
                            {"in a child", FileMove::withoutReplacingInChild}};

// Keeps the permission, set-id and sticky bits and drops the file type. If lstat fails, the zeroed
// struct gives 0, which can't pass for 0600.
unsigned modeOf(const std::filesystem::path& p) {
  struct stat info {};
  ::lstat(p.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(FileMove, OnOneFileSystemItRenamesWithoutReplacing) {
  for (const Mover& mover : movers) {
    SCOPED_TRACE(mover.name);
    TemporaryFolder folder;
    auto from = folder.path() / "held.png", to = folder.path() / "saved.png";
    std::ofstream(from) << "new";
    std::ofstream(to) << "old";
    EXPECT_EQ(mover.move(from, to).error, std::errc::file_exists);
    EXPECT_EQ(AtomicFile::read(to), "old");
    // The refused move must have left the original in place, because the next call moves that same
    // file.
    std::filesystem::remove(to);
    auto moved = mover.move(from, to);
    EXPECT_FALSE(moved.error);
    EXPECT_FALSE(moved.originalLeft);
    EXPECT_EQ(AtomicFile::read(to), "new");
    EXPECT_FALSE(std::filesystem::exists(from));
  }
}

// A held capture moved to a save folder on another disk.
TEST(FileMove, AcrossFileSystemsTheCopyIsWholeAndKeepsModeAndLabel) {
  for (const Mover& mover : movers) {
    SCOPED_TRACE(mover.name);
    SmallDisk disk("4m");
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    TemporaryFolder target;
    auto from = disk.path() / "Shot.png", to = target.path() / "Shot.png";
    const std::string bytes = noise(1 << 20);
    std::ofstream(from, std::ios::binary) << bytes;
    ::chmod(from.c_str(), 0600);
    ExtendedFileAttributes attributes;
    ASSERT_TRUE(attributes.set(from, label, "before"));

    auto moved = mover.move(from, to);
    ASSERT_FALSE(moved.error) << moved.error.message();
    EXPECT_FALSE(moved.originalLeft);
    EXPECT_EQ(AtomicFile::read(to), bytes);
    EXPECT_EQ(modeOf(to), 0600u);
    EXPECT_EQ(attributes.get(to, label, 64), "before");
    EXPECT_FALSE(std::filesystem::exists(from));
    // Exactly one name: a temporary file left beside the finished copy would fail this.
    EXPECT_EQ(namesIn(target.path()), std::vector<std::string>{"Shot.png"});

    // An existing name on the other disk is not replaced.
    std::ofstream(from) << "other";
    EXPECT_EQ(mover.move(from, to).error, std::errc::file_exists);
    EXPECT_EQ(AtomicFile::read(to), bytes);
    EXPECT_EQ(AtomicFile::read(from), "other");
  }
}

TEST(FileMove, ACopyThatDoesNotFitLeavesNothingAndKeepsTheOriginal) {
  for (const Mover& mover : movers) {
    SCOPED_TRACE(mover.name);
    SmallDisk small("1m");
    if (!small.mounted()) GTEST_SKIP() << small.why();
    TemporaryFolder source;
    auto from = source.path() / "Shot.png", to = small.path() / "Shot.png";
    // 3 MiB against a 1 MiB disk, so the copy runs out of space however little the file system
    // uses for itself.
    const std::string bytes = noise(3 << 20);
    std::ofstream(from, std::ios::binary) << bytes;
    auto moved = mover.move(from, to);
    EXPECT_EQ(moved.error, std::errc::no_space_on_device);
    EXPECT_TRUE(namesIn(small.path()).empty());
    EXPECT_EQ(AtomicFile::read(from), bytes);
  }
}

TEST(FileMove, AnOriginalThatCannotBeRemovedIsReported) {
  for (const Mover& mover : movers) {
    SCOPED_TRACE(mover.name);
    SmallDisk disk("1m");
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    TemporaryFolder target;
    auto from = disk.path() / "Shot.png", to = target.path() / "Shot.png";
    std::ofstream(from) << "shot";
    // Has to come after the write. Once read-only, the disk still lets the file be copied off, but
    // refuses to unlink it, which separates originalLeft from error.
    ASSERT_TRUE(disk.remountReadOnly());
    auto moved = mover.move(from, to);
    EXPECT_FALSE(moved.error);
    EXPECT_EQ(moved.originalLeft, std::errc::read_only_file_system);
    EXPECT_EQ(AtomicFile::read(to), "shot");
    EXPECT_EQ(AtomicFile::read(from), "shot");
  }
}

// A move that stopped between its two steps, as a crash leaves one: the
// target already holding the original (under a second name, or as a whole
// copy on another disk) is a move to finish; anything else is left as it is.
TEST(FileMove, AMoveStoppedBetweenItsStepsIsFinishedAndNothingElseIs) {
  SmallDisk disk("4m");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  const std::string bytes = noise(1 << 20);
  // Each case's function puts the target in the state a stopped move might have left. "Another
  // file" drops the first byte and adds one, keeping the length at 1048576, so size alone can't
  // tell it from a whole copy; the short one has 1048567 bytes.
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)> left;
    std::error_code error;
  } cases[] = {
      {"the same file under both names",
       [](const auto& from, const auto& to) { std::filesystem::create_hard_link(from, to); }, {}},
      {"a whole copy on another disk",
       [&](const auto&, const auto& to) { std::ofstream(to, std::ios::binary) << bytes; }, {}},
      {"another file by that name",
       [&](const auto&, const auto& to) { std::ofstream(to, std::ios::binary) << bytes.substr(1) << 'x'; },
       std::make_error_code(std::errc::file_exists)},
      {"a copy cut short", [&](const auto&, const auto& to) { std::ofstream(to, std::ios::binary) << bytes.substr(9); },
       std::make_error_code(std::errc::file_exists)},
      {"nothing by that name", [](const auto&, const auto&) {},
       std::make_error_code(std::errc::no_such_file_or_directory)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    // The case's name picks the disk: a hard link can't cross file systems, so renaming that case
    // would make its setup throw.
    const bool sameDisk = std::string(c.name).starts_with("the same");
    auto from = folder.path() / "Shot.png";
    auto to = (sameDisk ? folder.path() / "Saved" : disk.path()) / "Shot.png";
    std::filesystem::create_directories(to.parent_path());
    // The small disk is shared by the cases, so an earlier case's target must go first, above all
    // for "nothing by that name".
    std::filesystem::remove(to);
    std::ofstream(from, std::ios::binary) << bytes;
    c.left(from, to);
    FileMove::Outcome finished = FileMove::finishInChild(from, to);
    EXPECT_EQ(finished.error, c.error);
    // The original is gone exactly when the move was finished; on an error it must still be there,
    // whole.
    EXPECT_EQ(std::filesystem::exists(from), bool(c.error)) << "the original";
    if (!c.error) EXPECT_EQ(AtomicFile::read(to), bytes);
    else EXPECT_EQ(AtomicFile::read(from), bytes);
  }
}

}  // namespace
}  // namespace pictrove
