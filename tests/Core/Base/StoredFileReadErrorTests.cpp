/*
 * Checks that no store loses a file it could not read. The first four tests run each store through
 * the same steps by way of loadThenSave, which loads, notes whether the store came up empty and
 * saves once. An unreadable file must end up beside its old place with ".unreadable" added to its
 * name; if it can't be moved there, the save must fail and leave it where it was. The last test
 * covers the read underneath, which tells a missing file from one that can't be read.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "Core/AI/SearchIndexStore.h"
#include "Core/Agents/AgentLogStore.h"
#include "Core/Base/AtomicFile.h"
#include "Core/Base/FileDefaultsStore.h"
#include "Core/History/HistoryStore.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/Support/UnreadableFile.h"

namespace pictrove {
namespace {

// Each store as the application uses it: open or load, then one save.
struct StoreCase {
  const char* name;
  // Joined to the temporary folder's path in each test, so every store meets a file of the name
  // given here.
  const char* fileName;
  // Loads the file and answers whether it read as empty, then saves.
  std::function<bool(const std::filesystem::path&, std::error_code& saveError)> loadThenSave;
};

const StoreCase storeCases[] = {
    {"settings", "defaults.json",
     [](const std::filesystem::path& path, std::error_code& saveError) {
       FileDefaultsStore store(path);
       // "kept" is a key in the contents below, so its absence means that nothing was read from
       // the file.
       bool empty = !store.value("kept");
       // This store has no separate save call here: setValue writes, and lastWriteError tells how
       // that went.
       store.setValue("new", 1);
       saveError = store.lastWriteError();
       return empty;
     }},
    {"history", "History.json",
     [](const std::filesystem::path& path, std::error_code& saveError) {
       // One store object does both the load and the save, so the save can depend on what the load
       // met.
       HistoryStore store(path);
       bool empty = store.load().entries.empty();
       saveError = store.save({});
       return empty;
     }},
    {"agent log", "Agent Log.json",
     [](const std::filesystem::path& path, std::error_code& saveError) {
       AgentLogStore store(path);
       bool empty = store.load().entries.empty();
       saveError = store.save({});
       return empty;
     }},
    {"search index", "SearchIndex.json",
     [](const std::filesystem::path& path, std::error_code& saveError) {
       SearchIndexStore store(path);
       bool empty = store.load().entries().empty();
       saveError = store.save({});
       return empty;
     }},
};

// Whatever the store would read, it must still be somewhere after the save.
constexpr const char* contents = R"({"kept": true, "entries": []})";

TEST(StoredFiles, AFileThatCannotBeOpenedIsMovedAsideNotOverwritten) {
  for (const StoreCase& s : storeCases) {
    SCOPED_TRACE(s.name);
    TemporaryFolder folder;
    auto path = folder.path() / s.fileName;
    std::error_code saveError;
    {
      UnreadableFile unreadable(path, contents);
      EXPECT_TRUE(s.loadThenSave(path, saveError));
    }
    EXPECT_FALSE(saveError) << saveError.message();
    // A rename keeps a file's mode, so the moved file must be made readable before its contents
    // can be compared.
    std::filesystem::permissions(path.string() + ".unreadable", std::filesystem::perms::owner_read);
    EXPECT_EQ(AtomicFile::read(path.string() + ".unreadable"), contents);
    // The save has put a new, readable file in the old place.
    EXPECT_TRUE(AtomicFile::read(path));
  }
}

TEST(StoredFiles, AFolderInThePlaceOfTheFileIsMovedAside) {
  for (const StoreCase& s : storeCases) {
    SCOPED_TRACE(s.name);
    TemporaryFolder folder;
    auto path = folder.path() / s.fileName;
    std::filesystem::create_directory(path);
    // Finding this file again under the new name shows that the folder was moved whole, not
    // emptied or made anew.
    std::ofstream(path / "inside") << "x";
    std::error_code saveError;
    EXPECT_TRUE(s.loadThenSave(path, saveError));
    EXPECT_FALSE(saveError) << saveError.message();
    EXPECT_TRUE(std::filesystem::exists(path.string() + ".unreadable/inside"));
  }
}

TEST(StoredFiles, WhenTheUnreadableFileCannotBeMovedAsideNothingIsSaved) {
  for (const StoreCase& s : storeCases) {
    SCOPED_TRACE(s.name);
    TemporaryFolder folder;
    auto path = folder.path() / s.fileName;
    // A folder that is not empty can't be replaced by a rename, not even by root.
    std::filesystem::create_directories(path.string() + ".unreadable/older");
    std::error_code saveError;
    {
      UnreadableFile unreadable(path, contents);
      // The answer is ignored, since this test is about the save and what stays on disk.
      s.loadThenSave(path, saveError);
    }
    // The caller has to hear of the failure, because what it wanted to save was not written.
    EXPECT_TRUE(saveError);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    EXPECT_EQ(AtomicFile::read(path), contents);
  }
}

TEST(StoredFiles, AMissingFileIsNoProblem) {
  for (const StoreCase& s : storeCases) {
    SCOPED_TRACE(s.name);
    TemporaryFolder folder;
    auto path = folder.path() / s.fileName;
    std::error_code saveError;
    // A missing file is the ordinary first start: the store is empty, the save succeeds and
    // nothing is set aside.
    EXPECT_TRUE(s.loadThenSave(path, saveError));
    EXPECT_FALSE(saveError);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".unreadable"));
  }
}

TEST(AtomicFile, ReadTellsAMissingFileFromOneThatCannotBeRead) {
  TemporaryFolder folder;
  std::error_code error;
  EXPECT_FALSE(AtomicFile::read(folder.path() / "missing", 16, error));
  // A missing file also reads as nothing, so a clear error code is what sets it apart from the
  // failures below.
  EXPECT_FALSE(error);
  EXPECT_FALSE(AtomicFile::read(folder.path(), 16, error));
  EXPECT_EQ(error, std::errc::is_a_directory);
  {
    UnreadableFile unreadable(folder.path() / "sudo.json", "{}");
    EXPECT_FALSE(AtomicFile::read(folder.path() / "sudo.json", 16, error));
    EXPECT_EQ(error, std::errc::permission_denied);
  }
  std::ofstream(folder.path() / "empty");
  // An empty file gives an empty string, which is a value and differs from the nothing of a failed
  // read.
  EXPECT_EQ(AtomicFile::read(folder.path() / "empty", 16, error), "");
  // The code still held permission_denied from the read before, so this also proves that a
  // successful read clears it.
  EXPECT_FALSE(error);
}

}  // namespace
}  // namespace pictrove
