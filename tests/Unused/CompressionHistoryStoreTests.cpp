/*
 * Takes one history file through its life: absent, appended to twice, partly damaged and finally
 * unreadable. Each step writes the file and loads it again, so the steps depend on their order.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "CompressionEngine/Core/CompressionRecord.h"
#include "Unused/CompressionHistoryStore.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove::engine {
namespace {

CompressionRecord record(std::int64_t in = 1000, std::int64_t out = 250) {
  return CompressionRecord(Date{1714730531}, CompressionRecord::Kind::video, in, out, "mov", "mp4",
                           *TimeZone::named("Europe/Berlin"));
}

TEST(CompressionHistoryStore, KeepsRecordsPrivatelyAndSurvivesBadFiles) {
  TemporaryFolder folder;
  auto file = CompressionHistoryStore::file(folder.path() / "Pictrove");
  EXPECT_EQ(file.filename(), "Compressions.json");
  // A file that doesn't exist yet reads as an empty list.
  EXPECT_TRUE(CompressionHistoryStore::load(file).empty());
  // Append gives back an error, so false means it worked. The folder isn't made here, so append
  // has to create it.
  ASSERT_FALSE(CompressionHistoryStore::append(file, record()));
  ASSERT_FALSE(CompressionHistoryStore::append(file, record(500, 100)));
  EXPECT_EQ(CompressionHistoryStore::load(file).size(), 2u);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // One broken record costs only itself.
  Json stored = Json::array({record().toJson(), Json{{"id", "broken"}}});
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // load.
  std::ofstream(file) << stored.dump();
  EXPECT_EQ(CompressionHistoryStore::load(file).size(), 1u);

  // A file that isn't a list is moved aside before it reads as empty.
  std::ofstream(file) << "{ not json";
  EXPECT_TRUE(CompressionHistoryStore::load(file).empty());
  EXPECT_TRUE(std::filesystem::exists(file.string() + ".unreadable"));
}

}  // namespace
}  // namespace pictrove::engine
