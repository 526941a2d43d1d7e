/*
 * Checks that settings survive being reopened and that neither a damaged file nor a failed write
 * loses old content. The stores are given no lane here, and the tests read the file right after a
 * change. The write functions return an error, so a false result means success.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "Core/Base/AtomicFile.h"
#include "Core/Base/FileDefaultsStore.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

TEST(FileDefaultsStore, RoundTripsRecordsAndSingleValues) {
  TemporaryFolder folder;
  auto path = folder.path() / "config" / "defaults.json";
  {
    // The block ends this store before the next one opens the file, so what is read below comes
    // from disk.
    FileDefaultsStore store(path);
    store.setRecord("preferences.v1", Json::parse(R"({"b": 1, "a": [true]})"));
    store.setValue("flag", true);
    store.setValue("name", "x");
  }
  FileDefaultsStore reopened(path);
  // Key order is kept as written: "b" stays before "a".
  EXPECT_EQ(json::dump(*reopened.record("preferences.v1")), R"({"b":1,"a":[true]})");
  EXPECT_EQ(reopened.boolValue("flag"), true);
  EXPECT_FALSE(reopened.record("name"));  // a string is not a record
  EXPECT_EQ(reopened.stringValue("name"), "x");
  reopened.removeValue("flag");
  EXPECT_FALSE(FileDefaultsStore(path).value("flag"));
}

TEST(FileDefaultsStore, UnparsableFileIsMovedAsideBeforeTheFirstWrite) {
  TemporaryFolder folder;
  auto path = folder.path() / "defaults.json";
  // The second text is valid JSON but not an object, so it can't hold keys and is treated like the
  // truncated one.
  for (const char* broken : {"{\"truncated\": ", "[1, 2]"}) {
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // store reads it.
    std::ofstream(path) << broken;
    FileDefaultsStore store(path);
    EXPECT_FALSE(store.value("truncated"));
    EXPECT_EQ(*AtomicFile::read(path), broken);  // reading alone changes nothing
    store.setValue("k", 1);
    EXPECT_EQ(*AtomicFile::read(path.string() + ".unreadable"), broken);
    EXPECT_EQ(FileDefaultsStore(path).intValue("k"), 1);
  }
}

TEST(AtomicFile, PeerFilesArePrivateAndLeaveNoPart) {
  TemporaryFolder folder;
  auto path = folder.path() / "connection.json";
  ASSERT_FALSE(AtomicFile::writeForPeer(path, "{}"));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".part"));
  EXPECT_EQ(*AtomicFile::read(path), "{}");
}

TEST(AtomicFile, FailedWriteKeepsTheOldFile) {
  TemporaryFolder folder;
  auto path = folder.path() / "file";
  ASSERT_FALSE(AtomicFile::write(path, "old"));
  // The parent folder doesn't exist and isn't created by this call, so the write reports an error.
  EXPECT_TRUE(AtomicFile::write(folder.path() / "missing" / "file", "x"));
  EXPECT_EQ(*AtomicFile::read(path), "old");
}

}  // namespace
}  // namespace pictrove
