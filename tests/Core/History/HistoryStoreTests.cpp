/*
 * Runs the store on fixtures and on files in temporary folders. Loading gives the entries that can
 * be read and leaves the disk as it was; if something could not be read, the first save afterwards
 * moves the old file aside before writing the new one. The order of load and save on the same
 * store therefore matters. Results are mostly read back through a second store, so that they come
 * from the disk and not from memory.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "Core/Base/AtomicFile.h"
#include "Core/History/HistoryStore.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/Support/TestData.h"

namespace pictrove {
namespace {

std::filesystem::path fixture(const char* name) { return testData(std::filesystem::path("history") / name); }

// A file that can't be read gives "<missing>", so a comparison fails with a text that says why.
std::string readText(const std::filesystem::path& path) { return AtomicFile::read(path).value_or("<missing>"); }

void writeText(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

// Adds to the full name, giving "History.json.unreadable". The path is taken by value, so the
// caller's own stays as it is.
std::filesystem::path aside(std::filesystem::path path) { return path += ".unreadable"; }

// Run by hand, without the variable CTest sets, the fixtures are still
// found; one that isn't there fails the test by name.
TEST(TestData, FixturesAreFoundWithoutTheVariableAndAMissingOneFailsByName) {
  const char* given = std::getenv("PICTROVE_TEST_DATA");
  // Copied into a string, since the pointer from getenv may no longer hold once the variable is
  // removed.
  const std::optional<std::string> saved = given != nullptr ? std::optional<std::string>(given) : std::nullopt;
  ::unsetenv("PICTROVE_TEST_DATA");
  // EXPECT and not ASSERT: a fatal failure would leave the test before the variable is put back.
  EXPECT_EQ(HistoryStore(fixture("History.json")).load().entries.size(), 3u);
  if (saved) ::setenv("PICTROVE_TEST_DATA", saved->c_str(), 1);
  // The macro catches the failure that testData reports and passes only if its message holds this
  // text.
  EXPECT_NONFATAL_FAILURE(testData("history/Nowhere.json"), "Nowhere.json\" is missing");
}

TEST(HistoryStore, ReadsTheThreeEntryFileAndWritesItBackByteForByte) {
  HistoryStore store(fixture("History.json"));
  auto history = store.load();
  ASSERT_EQ(history.entries.size(), 3u);

  const auto& first = history.entries[0];
  EXPECT_EQ(first.id.string(), "0F6A3C52-9B1E-4D7A-8C21-3E5F7A9B1C01");
  EXPECT_EQ(first.path, "/home/ada/Desktop/Screenshot 2025-03-14 at 09.26.53.png");
  EXPECT_EQ(first.copyPath, "/home/ada/.local/share/Pictrove/History/Screenshot 2025-03-14 at 09.26.53.png");
  EXPECT_EQ(first.date, *Iso8601::parse("2025-03-14T09:26:53Z"));
  EXPECT_EQ(first.bytes, 482113);
  EXPECT_EQ(first.name, std::nullopt);
  EXPECT_EQ(history.entries[1].kind, CaptureKind::recording);
  EXPECT_EQ(history.entries[1].displayName(), "Login bug");
  // An empty name must come back as empty and not as absent, or the entry would show its file name
  // again.
  EXPECT_EQ(history.entries[2].name, "");
  EXPECT_EQ(history.entries[2].displayName(), "");

  EXPECT_EQ(HistoryStore::encode(history), readText(fixture("History.json")));
}

TEST(HistoryStore, SkipsOnlyTheBadEntryAndKeepsTheWholeFileAsideBeforeSaving) {
  TemporaryFolder folder;
  auto url = folder.path() / "History.json";
  const std::string original = readText(fixture("BadEntryInTheMiddle.json"));
  writeText(url, original);

  HistoryStore store(url);
  auto history = store.load();
  ASSERT_EQ(history.entries.size(), 2u);
  EXPECT_EQ(history.entries[0].path, "/home/ada/Desktop/One.png");
  EXPECT_EQ(history.entries[0].id.string(), "0F6A3C52-9B1E-4D7A-8C21-3E5F7A9B1C01");
  EXPECT_EQ(history.entries[1].path, "/home/ada/Desktop/Three.png");
  EXPECT_EQ(history.entries[1].date, *Iso8601::parse("2025-03-13T16:02:45.25Z"));
  EXPECT_EQ(readText(url), original);  // loading changes nothing on disk

  // save returns a value when it fails, so false here means that it worked.
  ASSERT_FALSE(store.save(history));
  EXPECT_EQ(readText(aside(url)), original);
  auto written = history;
  // The fixture's date has .25 of a second, which is read but not written, so the expected entry
  // has to lose it too.
  written.entries[1].date = *Iso8601::parse("2025-03-13T16:02:45Z");  // whole seconds are written
  EXPECT_EQ(HistoryStore(url).load(), written);

  // Only the first save after loading moves the file aside.
  std::filesystem::remove(aside(url));
  ASSERT_FALSE(store.save(history));
  EXPECT_FALSE(std::filesystem::exists(aside(url)));
}

TEST(HistoryStore, AFileThatCannotBeParsedReadsEmptyAndIsMovedAsideBeforeTheNextSave) {
  // Covers an empty file, text that isn't JSON, a cut-off object, a list at the top, entries of
  // the wrong type and an object without entries.
  for (std::string broken : {"", "not json", "{\"entries\": [", "[1, 2]", "{\"entries\": 3}", "{\"items\": []}"}) {
    TemporaryFolder folder;
    auto url = folder.path() / "History.json";
    writeText(url, broken);
    HistoryStore store(url);
    EXPECT_TRUE(store.load().entries.empty()) << broken;
    EXPECT_EQ(readText(url), broken) << broken;

    CaptureHistory one;
    one.add(HistoryStore(fixture("History.json")).load().entries[0], std::nullopt);
    ASSERT_FALSE(store.save(one)) << broken;
    EXPECT_EQ(readText(aside(url)), broken) << broken;
    EXPECT_EQ(HistoryStore(url).load(), one) << broken;
  }
}

TEST(HistoryStore, LoadingKeepsEveryEntryInFileOrder) {
  TemporaryFolder folder;
  auto url = folder.path() / "History.json";
  CaptureHistory many;
  // 80 entries are more than the default limit of 50, so this also shows that loading doesn't
  // trim.
  for (int i = 0; i < 80; ++i) {
    auto e = HistoryStore(fixture("History.json")).load().entries[i % 3];
    e.id = Uuid::random();
    e.path = "/captures/" + std::to_string(i) + ".png";
    e.date = Date{1000.0 + i};  // oldest first: loading must not sort
    many.entries.push_back(e);
  }
  HistoryStore store(url);
  ASSERT_FALSE(store.save(many));
  EXPECT_EQ(HistoryStore(url).load(), many);
}

TEST(HistoryStore, SavingCreatesTheFolderOrReportsWhyItCannot) {
  TemporaryFolder folder;
  auto history = HistoryStore(fixture("History.json")).load();

  auto nested = folder.path() / "data" / "Pictrove" / "History.json";
  HistoryStore store(nested);
  EXPECT_TRUE(store.load().entries.empty());
  ASSERT_FALSE(store.save(history));
  EXPECT_EQ(HistoryStore(nested).load(), history);
  // A file that was never there is not an unreadable one, so nothing is put aside.
  EXPECT_FALSE(std::filesystem::exists(aside(nested)));

  writeText(folder.path() / "blocker", "a file where the folder should be");
  // The parent is a plain file, so the folder can't be made. save has to report that and leave the
  // file's text alone.
  HistoryStore blocked(folder.path() / "blocker" / "History.json");
  EXPECT_TRUE(blocked.save(history));
  EXPECT_EQ(readText(folder.path() / "blocker"), "a file where the folder should be");
}

}  // namespace
}  // namespace pictrove
