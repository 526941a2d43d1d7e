// Whatever stands in a store's place at start (a FIFO, a device, a file far
// past what the store writes, a folder), the store reads it without blocking
// or filling memory, moves it aside untouched and starts afresh.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "Core/AI/SearchIndexStore.h"
#include "Core/AI/SearchLookupFile.h"
#include "Core/Agents/AgentLogStore.h"
#include "Core/Base/AtomicFile.h"
#include "Core/Base/FileDefaultsStore.h"
#include "Core/Base/StoredFile.h"
#include "Core/History/HistoryStore.h"
#include "tests/Support/NoFileOfOurs.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

struct Loaded {
  std::optional<StoredFileProblem> problem;
  bool empty = false;
  std::error_code saveError = {};
};

struct Store {
  const char* name;
  const char* fileName;
  // Loads the store at `folder`, then saves it once; `empty` when it held nothing.
  std::function<Loaded(const fs::path& folder)> loadThenSave;
};

const CaptureSearchIndex oneCapture(std::vector<SearchIndexEntry>{SearchIndexEntry::make("/p/a.png", "kubernetes")});

// Loads a store, then saves what it loaded.
template <class Kind, class IsEmpty>
Loaded loadThenSave(const fs::path& file, IsEmpty isEmpty) {
  Kind store(file);
  auto value = store.load();
  Loaded loaded{store.problem(), isEmpty(value)};
  loaded.saveError = store.save(value);
  return loaded;
}

const Store stores[] = {
    {"settings", "defaults.json",
     [](const fs::path& folder) {
       FileDefaultsStore store(folder / "defaults.json");
       Loaded loaded{store.problem(), !store.value("kept")};
       store.setValue("new", 1);
       loaded.saveError = store.lastWriteError();
       return loaded;
     }},
    {"history", "History.json",
     [](const fs::path& folder) {
       return loadThenSave<HistoryStore>(folder / "History.json",
                                         [](const CaptureHistory& history) { return history.entries.empty(); });
     }},
    {"agent log", "Agent Log.json",
     [](const fs::path& folder) {
       return loadThenSave<AgentLogStore>(folder / "Agent Log.json",
                                          [](const AgentLog& log) { return log.entries.empty(); });
     }},
    // The index itself, and the lookup beside a good one (the index then
    // still opens whole), as the application opens and saves them.
    {"search index", "SearchIndex.json",
     [](const fs::path& folder) {
       return loadThenSave<SearchIndexStore>(folder / "SearchIndex.json",
                                             [](const CaptureSearchIndex& index) { return index.entries().empty(); });
     }},
    {"search index lookup", "SearchIndex.lookup",
     [](const fs::path& folder) {
       SearchIndexStore store(folder / "SearchIndex.json");
       StoredSearchIndex index = store.open();
       Loaded loaded{store.problem(), index.size() == 0};
       StoredSearchIndex::Base made;
       loaded.saveError = store.save(*index.snapshot(), made);
       return loaded;
     }},
};

bool besideTheIndex(const Store& s) { return std::string_view(s.fileName) == "SearchIndex.lookup"; }

TEST(StoredFiles, WhatIsNoFileOfOursIsMovedAsideAndTheStoreStartsAfresh) {
  for (const Store& s : stores) {
    for (const NoFileOfOurs& thing : noFilesOfOurs) {
      SCOPED_TRACE(std::string(s.name) + ", " + thing.name);
      TemporaryFolder folder;
      if (besideTheIndex(s)) {
        ASSERT_FALSE(SearchIndexStore(folder.path() / "SearchIndex.json").save(oneCapture));
        fs::remove(folder.path() / s.fileName);
      }
      const fs::path path = folder.path() / s.fileName;
      if (!thing.make(path)) {
        // No device nodes without the right to make them.
        EXPECT_EQ(std::string_view(thing.name), "a device node like /dev/zero");
        continue;
      }
      Loaded loaded = s.loadThenSave(folder.path());
      // Only the lookup beside the index stood in the way; the index is whole.
      EXPECT_EQ(loaded.empty, !besideTheIndex(s));
      EXPECT_EQ(loaded.problem, thing.tooLarge ? StoredFileProblem::tooLarge : StoredFileProblem::notAFile);
      EXPECT_FALSE(loaded.saveError) << loaded.saveError.message();
      EXPECT_TRUE(thing.unchanged(path.string() + ".unreadable"));
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
      // The next start reads what was saved and has nothing to tell.
      EXPECT_EQ(s.loadThenSave(folder.path()).problem, std::nullopt);
    }
  }
}

TEST(StoredFiles, TheSentenceNamesTheFileAndWhereItWent) {
  const fs::path file = "/home/someone/.local/share/Pictrove/History.json";
  for (StoredFileProblem problem : {StoredFileProblem::notAFile, StoredFileProblem::tooLarge,
                                    StoredFileProblem::unreadable}) {
    const std::string text = message(problem, file);
    EXPECT_NE(text.find("History.json.unreadable"), std::string::npos) << text;
    EXPECT_EQ(text.find("/home"), std::string::npos) << text;
  }
  EXPECT_EQ(message(StoredFileProblem::keptInPlace, file).find(".unreadable"), std::string::npos);
}

TEST(AtomicFile, ReadsOnlyRegularFilesWithinTheCap) {
  TemporaryFolder folder;
  const fs::path file = folder.path() / "file";
  std::ofstream(file) << "12345";
  std::error_code error;
  EXPECT_EQ(AtomicFile::read(file, 5, error), "12345");
  EXPECT_FALSE(error);
  EXPECT_FALSE(AtomicFile::read(file, 4, error));
  EXPECT_EQ(error, std::errc::file_too_large);
  const fs::path fifo = folder.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(AtomicFile::read(fifo, 5, error));
  EXPECT_EQ(error, std::errc::invalid_argument);
  // A file where a folder on the way should be: no file, nothing to keep.
  EXPECT_FALSE(AtomicFile::read(file / "inside", 5, error));
  EXPECT_FALSE(error);
  fs::create_symlink("/dev/zero", folder.path() / "zero");
  EXPECT_FALSE(AtomicFile::read(folder.path() / "zero", 5, error));
  EXPECT_EQ(error, std::errc::invalid_argument);
}

}  // namespace
}  // namespace pictrove
