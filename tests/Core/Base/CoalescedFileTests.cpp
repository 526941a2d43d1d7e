#include <fstream>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Base/AtomicFile.h"
#include "Core/Base/CoalescedFile.h"
#include "Core/Base/FileDefaultsStore.h"
#include "Core/Base/Json.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/Support/UnreadableFile.h"

namespace pictrove {
namespace {

// A lane that holds the writes given to it until the test runs them, as a
// write held up by a slow fsync would be.
struct HeldLane {
  std::vector<std::function<void()>> held;
  CoalescedFile::Schedule schedule() {
    return [this](std::function<void()> work) { held.push_back(std::move(work)); };
  }
  void runAll() {
    auto work = std::move(held);
    held.clear();
    for (auto& w : work) w();
  }
};

std::optional<Json> storedValue(const std::filesystem::path& file, std::string_view key) {
  auto text = AtomicFile::read(file);
  if (!text) return std::nullopt;
  auto parsed = json::parse(*text);
  if (!parsed) return std::nullopt;
  const Json* value = json::member(*parsed, key);
  return value ? std::optional<Json>(*value) : std::nullopt;
}

// A setting changed while its file's write is held: the setter doesn't
// wait, the new value reads at once, the changes that wait are written as
// one, and the newest is what the file holds.
TEST(FileDefaultsStore, WritesOnItsLaneTheNewestOfTheChangesThatWait) {
  TemporaryFolder folder;
  const auto file = folder.path() / "pictrove" / "defaults.json";
  HeldLane lane;
  FileDefaultsStore store(file, lane.schedule());
  for (int i = 1; i <= 5; ++i) store.setValue("count", i);
  store.setValue("name", "last");
  EXPECT_EQ(store.value("count"), Json(5));
  EXPECT_FALSE(std::filesystem::exists(file)) << "written in the call";
  ASSERT_EQ(lane.held.size(), 1u);

  lane.runAll();
  EXPECT_EQ(storedValue(file, "count"), Json(5));
  EXPECT_EQ(storedValue(file, "name"), Json("last"));
  EXPECT_FALSE(store.lastWriteError());

  // Once written, the next change is given to the lane again.
  store.removeValue("name");
  ASSERT_EQ(lane.held.size(), 1u);
  lane.runAll();
  EXPECT_EQ(storedValue(file, "name"), std::nullopt);
  EXPECT_EQ(storedValue(file, "count"), Json(5));
  EXPECT_EQ(FileDefaultsStore(file).value("count"), Json(5));
}

// A file that couldn't be read is moved aside before the first write on
// the lane, never written over; a write that fails says so, and the next
// goes through once it can.
TEST(CoalescedFile, KeepsAFileThatCouldntBeReadBeforeTheFirstWrite) {
  TemporaryFolder folder;
  const auto file = folder.path() / "State.json";
  HeldLane lane;
  CoalescedFile writes(file, {0600, 0700}, lane.schedule());
  {
    UnreadableFile unreadable(file, "old");
    writes.write("first", /*keepFirst=*/true);
    lane.runAll();
  }
  std::filesystem::permissions(file.string() + ".unreadable", std::filesystem::perms::owner_read);
  EXPECT_EQ(AtomicFile::read(file.string() + ".unreadable"), "old");
  EXPECT_EQ(AtomicFile::read(file), "first");

  // A file stands where the folder goes: nothing can be kept or written.
  const auto blocked = folder.path() / "blocked" / "State.json";
  std::ofstream(folder.path() / "blocked") << "a file, not a folder";
  CoalescedFile stuck(blocked, {0600, 0700}, lane.schedule());
  stuck.write("never", true);
  lane.runAll();
  EXPECT_TRUE(stuck.lastError());
  std::filesystem::remove(folder.path() / "blocked");
  stuck.write("then");
  lane.runAll();
  EXPECT_FALSE(stuck.lastError());
  EXPECT_EQ(AtomicFile::read(blocked), "then");
  EXPECT_EQ(std::filesystem::status(blocked.parent_path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace pictrove
