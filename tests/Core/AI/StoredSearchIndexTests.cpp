// The index as the application holds it, its lookup read in place and its
// changes in memory, must answer exactly as the plain search over the same
// entries; and no file cut short or written over under it may stop it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "Core/AI/SearchIndexStore.h"
#include "Core/AI/SearchLookupFile.h"
#include "Core/AI/StoredSearchIndex.h"
#include "Core/Base/StoredJsonText.h"
#include "tests/Core/AI/CaptureSearchReference.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

using namespace searchReference;
namespace fs = std::filesystem;

std::string lookupTestBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Written in place, as a backup or sync tool writes, keeping the inode.
void overwriteInPlace(const fs::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

ino_t inodeAt(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// The searches of `index` over `history` for every query, each as the plain
// search answers over its entries: all hits with their snippets, and only
// the first three with theirs, the others' asked apart; over the plain
// history and over one matched up ahead.
void expectStoredAsReference(const StoredSearchIndex& index, const std::vector<HistoryEntry>& history,
                           const std::string& context) {
  const auto entries = index.entries();
  ASSERT_TRUE(entries) << context;
  const auto matched = index.matched(std::make_shared<const std::vector<HistoryEntry>>(history));
  for (const std::string& query : corpusQueries) {
    SCOPED_TRACE(context + ": " + query);
    const auto expected = reference::search(*entries, query, history);
    EXPECT_EQ(index.search(query, history), expected);
    EXPECT_EQ(index.search(query, matched), expected);
    const auto few = index.search(query, history, 3);
    ASSERT_TRUE(few);
    ASSERT_EQ(few->size(), expected.size());
    for (std::size_t i = 0; i < few->size(); ++i) {
      EXPECT_EQ((*few)[i].entry, expected[i].entry) << i;
      EXPECT_EQ((*few)[i].score, expected[i].score) << i;
      EXPECT_EQ(i < 3 ? (*few)[i].snippet : index.excerpt(query, (*few)[i].entry.path), expected[i].snippet) << i;
    }
  }
  EXPECT_FALSE(index.damaged()) << context;
}

// A corpus saved as the application saves it, and opened again.
struct SavedCorpus {
  TemporaryFolder folder;
  fs::path json = folder.path() / "SearchIndex.json";
  SearchIndexStore store{json};
  explicit SavedCorpus(const CaptureSearchIndex& index) { EXPECT_FALSE(store.save(index)); }
  StoredSearchIndex open() { return SearchIndexStore(json).open(); }
};

TEST(StoredSearchIndex, SearchesAsThePlainSearchOverItsLookupAndItsChanges) {
  for (unsigned seed : {1u, 2u, 3u}) {
    const std::string context = "seed " + std::to_string(seed);
    Corpus corpus(seed, 120);
    SavedCorpus saved(corpus.index);
    StoredSearchIndex index = saved.open();
    ASSERT_TRUE(index.base()) << context;
    EXPECT_EQ(index.entries(), corpus.index.entries());
    expectStoredAsReference(index, corpus.history, context);

    // Changes over the lookup: new texts and names, a name alone, moves onto
    // and away from entries the lookup holds, some dropped.
    CaptureSearchIndex plain = corpus.index;
    const auto both = [&](const std::function<void(CaptureSearchIndex&)>& a,
                          const std::function<void(StoredSearchIndex&)>& b) {
      a(plain);
      b(index);
    };
    const auto& history = corpus.history;
    const auto update = [&](const SearchIndexEntry& entry) {
      both([&](auto& i) { i.update(entry); }, [&](auto& i) { i.update(entry); });
    };
    const auto move = [&](const std::string& from, const std::string& to) {
      both([&](auto& i) { i.move(from, to); }, [&](auto& i) { i.move(from, to); });
    };
    update(SearchIndexEntry::make(history[0].path, "fresh kubernetes text", std::nullopt));
    update(SearchIndexEntry::make(history[1].path, "", "Renamed invoice quokka"));
    update(SearchIndexEntry::make(history[11].path, "", std::nullopt));
    move(history[2].path, history[3].path);
    move(history[5].path, "/home/jo/Pictures/moved crash.png");
    move(history[1].path, history[1].path);
    move(history[6].path, history[7].path);
    update(SearchIndexEntry::make(history[7].path, "", "Moved then renamed"));
    update(SearchIndexEntry::make(history[8].path, "text replaced", std::nullopt));
    move(history[8].path, history[9].path);
    std::set<std::string> keeping;
    for (std::size_t i = 0; i < history.size(); i += 3) keeping.insert(history[i].path);
    keeping.insert(history[7].path);
    keeping.insert("/home/jo/Pictures/moved crash.png");
    both([&](auto& i) { i.prune(keeping); }, [&](auto& i) { i.prune(keeping); });
    update(SearchIndexEntry::make(history[2].path, "back again: crash", "Returned"));
    std::vector<HistoryEntry> extended = history;
    extended.push_back(capturedEntry("/home/jo/Pictures/moved crash.png", 3));
    EXPECT_EQ(index.entries(), plain.entries()) << context;
    EXPECT_EQ(index.size(), plain.entries().size()) << context;
    for (const auto& [path, entry] : plain.entries()) {
      EXPECT_TRUE(index.holds(path)) << path;
      EXPECT_EQ(index.smartName(path), entry.smartName) << path;
      EXPECT_EQ(index.entry(path), entry) << path;
    }
    EXPECT_FALSE(index.holds(history[4].path));
    expectStoredAsReference(index, extended, context + ", changed");

    // SavedCorpus: the changes are in the new lookup, and the next start reads them.
    const auto snapshot = index.snapshot();
    StoredSearchIndex::Base made;
    ASSERT_FALSE(saved.store.save(*snapshot, made));
    ASSERT_TRUE(made);
    index.rebase(*snapshot, made);
    EXPECT_EQ(index.base(), made);
    EXPECT_EQ(index.entries(), plain.entries());
    expectStoredAsReference(index, extended, context + ", saved");
    EXPECT_EQ(SearchIndexStore(saved.json).load(), plain) << context;
    StoredSearchIndex reopened = saved.open();
    EXPECT_EQ(reopened.base()->docCount(), plain.entries().size());
    expectStoredAsReference(reopened, extended, context + ", opened again");

    // Cleared, then added to: no lookup left in it.
    index.clear();
    EXPECT_EQ(index.size(), 0u);
    EXPECT_FALSE(index.holds(history[0].path));
    index.update(SearchIndexEntry::make(history[0].path, "after clearing", std::nullopt));
    EXPECT_EQ(index.size(), 1u);
    expectStoredAsReference(index, extended, context + ", cleared");
  }
}

TEST(StoredSearchIndex, ChangesMadeWhileASaveIsWrittenStayOverTheNewLookup) {
  Corpus corpus(7, 60);
  SavedCorpus saved(corpus.index);
  StoredSearchIndex index = saved.open();
  CaptureSearchIndex plain = corpus.index;
  const auto& history = corpus.history;
  index.update(SearchIndexEntry::make(history[0].path, "before the save", std::nullopt));
  plain.update(SearchIndexEntry::make(history[0].path, "before the save", std::nullopt));
  const auto snapshot = index.snapshot();
  // Made after the snapshot, while the save is written.
  index.move(history[1].path, history[2].path);
  plain.move(history[1].path, history[2].path);
  index.update(SearchIndexEntry::make(history[3].path, "", "During the save"));
  plain.update(SearchIndexEntry::make(history[3].path, "", "During the save"));
  StoredSearchIndex::Base made;
  ASSERT_FALSE(saved.store.save(*snapshot, made));
  const std::uint64_t before = index.revision();
  index.rebase(*snapshot, made);
  EXPECT_GT(index.revision(), before);
  EXPECT_EQ(index.entries(), plain.entries());
  expectStoredAsReference(index, history, "rebased");
  // The lookup holds what the snapshot held, not what came after.
  auto atSave = corpus.index;
  atSave.update(SearchIndexEntry::make(history[0].path, "before the save", std::nullopt));
  EXPECT_EQ(StoredSearchIndex(made).entries(), atSave.entries());

  // A save whose base is no longer the index's changes nothing.
  const auto stale = index.snapshot();
  index.clear();
  ASSERT_FALSE(saved.store.save(*stale, made));
  index.rebase(*stale, made);
  EXPECT_EQ(index.size(), 0u);
}

// A lookup used only when it was made from the index file as it lies now,
// by these rules, whole; anything else is passed over and made again from
// the index file, which the next start then uses.
TEST(StoredSearchIndex, TheLookupIsUsedOnlyWhenItFitsTheIndexFile) {
  Corpus corpus(8, 40);
  TemporaryFolder folder;
  const fs::path json = folder.path() / "SearchIndex.json";
  const fs::path lookup = SearchLookupFile::beside(json);
  ASSERT_FALSE(SearchIndexStore(folder.path() / "other.json").save(Corpus(9, 5).index));
  const std::string otherLookup = lookupTestBytes(SearchLookupFile::beside(folder.path() / "other.json"));
  ASSERT_FALSE(SearchIndexStore(json).save(corpus.index));
  const std::string good = lookupTestBytes(lookup);
  EXPECT_EQ(fs::status(lookup).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  const auto flip = [&](std::size_t at) {
    std::string bytes = good;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    overwriteInPlace(lookup, bytes);
  };
  struct Case {
    const char* name;
    std::function<void()> change;
    bool used;
  };
  const Case cases[] = {
      {"as saved", [] {}, true},
      {"missing", [&] { fs::remove(lookup); }, false},
      {"empty", [&] { overwriteInPlace(lookup, ""); }, false},
      {"cut short by a byte", [&] { overwriteInPlace(lookup, good.substr(0, good.size() - 1)); }, false},
      {"cut in half", [&] { overwriteInPlace(lookup, good.substr(0, good.size() / 2)); }, false},
      {"a byte added", [&] { overwriteInPlace(lookup, good + "x"); }, false},
      {"a byte of its head changed", [&] { flip(3); }, false},
      {"a byte of what it says of the index file changed", [&] { flip(60); }, false},
      {"a byte of its tables changed", [&] { flip(good.size() - 100); }, false},
      {"made from another index file", [&] { overwriteInPlace(lookup, otherLookup); }, false},
      {"the index file written over since in its place, at the same size and time",
       [&] {
         struct stat before {};
         ASSERT_EQ(::stat(json.c_str(), &before), 0);
         std::string changed = lookupTestBytes(json);
         changed[changed.find("rash")] = 'X';
         overwriteInPlace(json, changed);
         const struct timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, json.c_str(), times, 0), 0);
       },
       false},
      {"a folder in its place",
       [&] {
         fs::remove(lookup);
         fs::create_directory(lookup);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(lookup);
    ASSERT_FALSE(SearchIndexStore(json).save(corpus.index));
    c.change();
    const ino_t before = inodeAt(lookup);
    SearchIndexStore store(json);
    const StoredSearchIndex opened = store.open();
    EXPECT_EQ(store.problem().has_value(), std::string_view(c.name) == "a folder in its place");
    const CaptureSearchIndex asRead = CaptureSearchIndex::fromJson(Json::parse(lookupTestBytes(json))).value();
    ASSERT_TRUE(opened.base());
    EXPECT_EQ(opened.entries(), asRead.entries());
    expectStoredAsReference(opened, corpus.history, c.name);
    if (c.used) {
      EXPECT_EQ(inodeAt(lookup), before) << "not used";
      continue;
    }
    EXPECT_NE(inodeAt(lookup), before) << "not made again";
    const ino_t remade = inodeAt(lookup);
    EXPECT_EQ(SearchIndexStore(json).open().entries(), asRead.entries());
    EXPECT_EQ(inodeAt(lookup), remade) << "what was made again was not used";
  }
  SearchIndexStore(json).remove();
  EXPECT_FALSE(fs::exists(json));
  EXPECT_FALSE(fs::exists(lookup));
}

// Another program cuts the lookup short or writes over it while it is open
// and searched: the reads tell it, the search's answer is not used, and the
// lookup made again from the index file answers.
TEST(StoredSearchIndex, ALookupCutShortOrWrittenOverUnderASearchIsToldAndMadeAgain) {
  Corpus corpus(10, 120);
  const auto history = corpus.history;
  struct Case {
    const char* name;
    std::function<void(const fs::path&, const std::string&)> change;
  };
  const Case cases[] = {
      {"cut to nothing", [](const fs::path& file, const std::string&) { ASSERT_EQ(::truncate(file.c_str(), 0), 0); }},
      {"cut to its first block",
       [](const fs::path& file, const std::string&) { ASSERT_EQ(::truncate(file.c_str(), 4096), 0); }},
      {"its texts written over",
       [](const fs::path& file, const std::string& good) {
         std::string bytes = good;
         for (std::size_t at = 4096; at < bytes.size() / 2; at += 97) bytes[at] = 'z';
         overwriteInPlace(file, bytes);
       }},
      {"written over by an older lookup of its own",
       [](const fs::path& file, const std::string&) {
         SavedCorpus older(Corpus(11, 30).index);
         overwriteInPlace(file, lookupTestBytes(SearchLookupFile::beside(older.json)));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SavedCorpus saved(corpus.index);
    StoredSearchIndex index = saved.open();
    index.update(SearchIndexEntry::make(history[0].path, "changed before, quokka", std::nullopt));
    CaptureSearchIndex plain = corpus.index;
    plain.update(SearchIndexEntry::make(history[0].path, "changed before, quokka", std::nullopt));
    const fs::path lookup = SearchLookupFile::beside(saved.json);
    c.change(lookup, lookupTestBytes(lookup));
    for (const char* query : {"kubernetes", "crash kubernetes", "e", "zyxwvut", "quokka"}) {
      const auto answer = index.search(query, history);
      if (answer) {
        EXPECT_EQ(*answer, plain.search(query, history)) << query;
      }
    }
    // Not every query reads what was changed; the texts of every hit are.
    (void)index.search("e", history);
    EXPECT_TRUE(index.damaged());
    index.replaceBase(saved.store.rebuild());
    EXPECT_FALSE(index.damaged());
    EXPECT_EQ(index.entries(), plain.entries());
    for (const char* query : {"kubernetes", "crash kubernetes", "e", "zyxwvut", "quokka"})
      EXPECT_EQ(index.search(query, history), plain.search(query, history)) << query;

    // A save over such a lookup makes it again first, with the changes over it.
    SavedCorpus again(corpus.index);
    StoredSearchIndex changed = again.open();
    changed.update(SearchIndexEntry::make(history[0].path, "changed before, quokka", std::nullopt));
    c.change(SearchLookupFile::beside(again.json), lookupTestBytes(SearchLookupFile::beside(again.json)));
    const auto snapshot = changed.snapshot();
    StoredSearchIndex::Base made;
    ASSERT_FALSE(again.store.save(*snapshot, made));
    ASSERT_TRUE(made);
    changed.rebase(*snapshot, made);
    EXPECT_EQ(changed.entries(), plain.entries());
    EXPECT_EQ(SearchIndexStore(again.json).load(), plain);
  }
}

// Its tables are read when first asked for: written over before that, a
// save over it finds them damaged and writes from the index file instead,
// never an index file of what it couldn't read.
TEST(StoredSearchIndex, ASaveOverALookupWhoseTablesWereWrittenOverWritesWhatTheIndexFileHolds) {
  Corpus corpus(14, 600);
  SavedCorpus saved(corpus.index);
  const std::string before = lookupTestBytes(saved.json);
  StoredSearchIndex index = saved.open();
  const fs::path lookup = SearchLookupFile::beside(saved.json);
  std::string bytes = lookupTestBytes(lookup);
  // The blocks that hold only keys, after the first block.
  const SearchLookupFile::Span keys = index.base()->header().sections[SearchLookupFile::keys];
  const std::uint64_t block = CheckedFile::blockSize;
  const std::uint64_t first = (keys.at + block - 1) / block * block, last = (keys.at + keys.length) / block * block;
  ASSERT_LT(first, last);
  for (std::uint64_t at = first; at < last; at += 7) bytes[block + at] = 'z';
  overwriteInPlace(lookup, bytes);
  const auto snapshot = index.snapshot();
  StoredSearchIndex::Base made;
  ASSERT_FALSE(saved.store.save(*snapshot, made));
  ASSERT_TRUE(made);
  EXPECT_TRUE(index.damaged());
  EXPECT_EQ(lookupTestBytes(saved.json), before);
  index.rebase(*snapshot, made);
  EXPECT_EQ(index.entries(), corpus.index.entries());
}

// What another writer does to the lookup while searches run, over and over:
// cut it short, write it back, write another over it. Nothing stops the
// searches, and each answer that isn't told as damaged is right.
TEST(StoredSearchIndex, SearchesWhileTheLookupIsCutShortAndWrittenOverKeepAnswering) {
  Corpus corpus(12, 200);
  SavedCorpus saved(corpus.index);
  const StoredSearchIndex index = saved.open();
  const fs::path lookup = SearchLookupFile::beside(saved.json);
  const std::string good = lookupTestBytes(lookup);
  const std::vector<std::string> queries = {"kubernetes", "crash kubernetes", "e", "invoice 2024", "cafe de flore"};
  std::vector<std::vector<SearchHit>> expected;
  for (const auto& query : queries) expected.push_back(corpus.index.search(query, corpus.history));
  std::atomic<bool> done = false;
  std::thread writer([&] {
    for (std::size_t round = 0; !done; ++round) {
      const int fd = ::open(lookup.c_str(), O_WRONLY);
      if (fd < 0) continue;
      switch (round % 3) {
        case 0: (void)::ftruncate(fd, off_t(good.size() * (round % 7) / 7)); break;
        case 1: (void)!::pwrite(fd, good.data(), good.size(), 0); break;
        default: (void)!::pwrite(fd, good.data() + good.size() / 2, good.size() / 2, 4096); break;
      }
      ::close(fd);
    }
  });
  int answered = 0;
  for (int round = 0; round < 200; ++round) {
    StoredSearchIndex copy = index;
    for (std::size_t q = 0; q < queries.size(); ++q) {
      const auto answer = copy.search(queries[q], corpus.history);
      if (!answer) {
        EXPECT_TRUE(copy.damaged());
        break;
      }
      if (!copy.damaged()) {
        ++answered;
        EXPECT_EQ(*answer, expected[q]) << queries[q];
      }
    }
  }
  done = true;
  writer.join();
  // Made again from the index file, it answers every one.
  StoredSearchIndex repaired = index;
  repaired.replaceBase(saved.store.rebuild());
  for (std::size_t q = 0; q < queries.size(); ++q)
    EXPECT_EQ(repaired.search(queries[q], corpus.history), expected[q]) << queries[q];
  RecordProperty("answered", answered);
}

// Two indexes, each with a word the other lacks, saved one after the other
// by a process killed at a different moment each round: the next start
// reads one of them whole, through a lookup that fits it.
TEST(StoredSearchIndex, ASaveKilledAnywhereLeavesTheOldIndexOrTheNewWithALookupThatFits) {
  const auto many = [](const std::string& word) {
    std::vector<SearchIndexEntry> list;
    std::string text;
    while (text.size() < CaptureSearchIndex::textLimit) text += word + " status deploy 1234 ";
    for (int i = 0; i < 300; ++i)
      list.push_back(SearchIndexEntry::make("/p/Shot " + std::to_string(i) + ".png", text + std::to_string(i)));
    return CaptureSearchIndex(list);
  };
  const CaptureSearchIndex alpha = many("alphaonly");
  const CaptureSearchIndex bravo = many("bravoonly");
  std::vector<HistoryEntry> history;
  for (const auto& [path, entry] : alpha.entries()) history.push_back(capturedEntry(path, 0));
  history.push_back(capturedEntry("/p/alphaonly bravoonly.png", 0));

  TemporaryFolder folder;
  const auto json = folder.path() / "Pictrove" / "SearchIndex.json";
  int sawAlpha = 0, sawBravo = 0;
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    int saved[2];
    ASSERT_EQ(::pipe(saved), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(saved[0]);
      SearchIndexStore store(json);
      (void)store.save(alpha);
      const char one = 1;
      (void)!::write(saved[1], &one, 1);
      ::close(saved[1]);
      for (;;) {
        (void)store.save(bravo);
        (void)store.save(alpha);
      }
    }
    ::close(saved[1]);
    char one = 0;
    ASSERT_EQ(::read(saved[0], &one, 1), 1);
    ::close(saved[0]);
    // A different point of a save each round, not a timing that is checked.
    ::usleep(static_cast<useconds_t>(round * 1700));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    const CaptureSearchIndex loaded = SearchIndexStore(json).load();
    const bool isAlpha = loaded == alpha;
    ASSERT_TRUE(isAlpha || loaded == bravo);
    (isAlpha ? sawAlpha : sawBravo)++;
    const StoredSearchIndex opened = SearchIndexStore(json).open();
    EXPECT_EQ(opened.entries(), loaded.entries());
    for (const char* query : {"alphaonly", "bravoonly", "zyxwvut"})
      EXPECT_EQ(opened.search(query, history), loaded.search(query, history)) << query;
  }
  EXPECT_GT(sawAlpha + sawBravo, 0);
}

// The index file written a piece at a time is the one the JSON library
// writes for the same value.
TEST(StoredSearchIndex, TheIndexFileIsWrittenAsTheJsonLibraryWritesIt) {
  std::mt19937 random(3);
  const std::vector<std::string> pieces = {"a", "/", "\\", "\"", "\n", "\t", "\x01", "\x1f", "\x7f", "\u00E9",
                                           "\U0001F680", "\xC3", "\xFF", "\xED\xA0\x80", " ", "\b", "\f", "\r"};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    for (int k = 0; k < 12; ++k) text += pieces[random() % pieces.size()];
    std::string readBack;
    EXPECT_EQ(StoredJsonText::string(text, &readBack), StoredJsonText::compact(Json(text)));
    EXPECT_EQ(readBack, Json::parse(StoredJsonText::compact(Json(text))).get<std::string>());
  }
  Corpus corpus(13, 30);
  CaptureSearchIndex index = corpus.index;
  index.update(SearchIndexEntry::make("/p/bad \xFF utf8.png", "text \xC3 cut", "name \xED\xA0\x80"));
  SavedCorpus saved(index);
  EXPECT_EQ(lookupTestBytes(saved.json), StoredJsonText::compact(index.toJson()));
  // The lookup holds what the file reads back as.
  EXPECT_EQ(saved.open().entries(), SearchIndexStore(saved.json).load().entries());
}

}  // namespace
}  // namespace pictrove
