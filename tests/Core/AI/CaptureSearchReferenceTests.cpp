// The search over folded words must answer exactly as the plain search it
// replaced, which folded every entry's text at every query and scanned it
// with substring searches. That search is kept here as the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>

#include <sys/stat.h>

#include "Core/AI/CaptureSearchIndex.h"
#include "Core/AI/SearchIndexStore.h"
#include "Core/Base/Unicode.h"
#include "Core/Base/Whitespace.h"
#include "Core/Base/Words.h"
#include "tests/Core/AI/CaptureSearchReference.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

using namespace searchReference;

void expectSameAsReference(const CaptureSearchIndex& index, const std::vector<HistoryEntry>& history,
                           const std::string& context) {
  const SearchableHistory searchable(index, history);
  for (const std::string& query : corpusQueries) {
    const auto expected = reference::search(index.entries(), query, history);
    EXPECT_EQ(index.search(query, history), expected) << context << ": " << query;
    const auto prepared = index.search(query, searchable, 3);
    ASSERT_EQ(prepared.size(), expected.size()) << context << ": " << query;
    for (std::size_t i = 0; i < prepared.size(); ++i) {
      EXPECT_EQ(prepared[i].entry, expected[i].entry) << context << ": " << query << " #" << i;
      EXPECT_EQ(prepared[i].score, expected[i].score) << context << ": " << query << " #" << i;
      // Past the excerpts asked for, the snippet comes on request.
      const auto snippet = i < 3 ? prepared[i].snippet : index.excerpt(query, prepared[i].entry.path);
      EXPECT_EQ(snippet, expected[i].snippet) << context << ": " << query << " #" << i;
    }
  }
}

TEST(CaptureSearchReference, NormalizeAndSnippetMatch) {
  for (const std::string& text : corpusTexts) {
    EXPECT_EQ(CaptureSearchIndex::normalize(text), reference::normalize(text)) << text;
    for (const std::string& query : corpusQueries) {
      const auto words = reference::splitAtSpaces(reference::normalize(query));
      EXPECT_EQ(CaptureSearchIndex::snippet(words, text), reference::snippet(words, text)) << text << " / " << query;
    }
  }
  // Runs of ASCII next to other text: marks after a space, a space inside a
  // cluster, ASCII after non-ASCII.
  for (const std::string text : {"a \u0903b c", "x \u0301y", "\u00E9 e", "e \u00E9", "A\u00A0B C\u3000D",
                                 "Tab\tNew\nLine\r\nCR\rend", "\u0D4E abc", "\uFF41 b"})
    EXPECT_EQ(CaptureSearchIndex::normalize(text), reference::normalize(text)) << text;
}

// Long texts pieced together from words, every kind of line break and
// space, characters that fold to several letters or to nothing, clusters
// that a line break splits, and now and then a byte that is no UTF-8, so
// that an excerpt is cut wherever the text is read piece by piece.
TEST(CaptureSearchReference, SnippetMatchesOnLongMixedTexts) {
  const std::vector<std::string> pieces = {
      "kubernetes", "Crash", "invoice", "a", "e", "ss", "fi", "cafe", "x1", "KUBE", "ete", "ι",
      " ", "  ", "\t", "\n", "\r\n", "\r", "\v", "\f", "\u0085", "\u2028", "\u2029", "\n\n\n", ", ", "-",
      "\u00A0", "\u3000", "\u00E9", "e\u0301", "\u0301", "\u00C9T\u00C9", "\u00DF", "Stra\u00DFe", "\uFB01",
      "\uFF2B\uFF35\uFF22\uFF25", "\u6771\u4EAC", "\U0001F680", "\U0001F44D\U0001F3FD", "\u0130", "\u03A3",
      "\u03C2", "\u200D", "a\u200Db", "\U0001F1EB\U0001F1F7", "\u01C5", "\u0345", "\u0903"};
  const std::vector<std::string> broken = {"\xFF", "\xC3", "\xE2\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80"};
  const std::vector<std::string> queries = {"kubernetes crash", "e", "ss", "fi", "cafe", "\u6771\u4EAC", "\u03B9",
                                            "i", "\u03C3", "ete", "a", "strasse", "x1", "kube", "invoice e"};
  std::mt19937 random(11);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const std::size_t count = 20 + random() % 500;
    for (std::size_t i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    if (round % 3 == 0) {
      const std::string& bad = broken[random() % broken.size()];
      text.insert(text.size() - random() % std::min<std::size_t>(text.size(), 200), bad);
    }
    for (int q = 0; q < 2; ++q) {
      const auto words = reference::splitAtSpaces(reference::normalize(queries[random() % queries.size()]));
      ASSERT_EQ(CaptureSearchIndex::snippet(words, text), reference::snippet(words, text))
          << "round " << round << ": " << text;
    }
  }
}

// Where the excerpt can be cut without reading the whole text, and where it
// can't: a word that starts inside what one character folds to, characters
// that join the word or the window's last character, line breaks of every
// kind and bytes that are no UTF-8 near the window, and windows that end
// exactly where the text does.
TEST(CaptureSearchReference, SnippetEdgeCases) {
  const std::string thirty(30, 'b'), fifty(50, 'a');
  const std::vector<std::string> texts = {
      "Stra\u00DFe se sse", "\uFB01 then i", "Gro\u00DFe grosse", "x\u0600abc abc", "x\u200Dabc abc",
      "abc\u0301 tail", fifty.substr(0, 30) + "abc" + fifty + "\u0301x", "a\u0085abc\u2028tail\u2029",
      "\r\n\r\nabc\r\n\r\n", "abc" + fifty + "\n\n\n", "abc" + fifty + "\xFF", "abc" + fifty.substr(0, 10) + "\xFF tail",
      "\xFF abc", thirty + "abc", "c" + thirty + "abc", thirty.substr(0, 29) + "\u00E9abc", "\u00E9" + thirty + "abc",
      "abc" + fifty.substr(0, 49) + "\u00E9", "abc" + fifty + "\u00E9", "caf\u00E9 cafe", "CAF\u00C9 abc cafe",
      "\u00E9" + std::string(3, ' ') + "abc   ", "tab\tabc\u00A0", "\u00A0\u00A0abc\u3000\u3000",
      "ab\u00E9c abc abe\u0301c", "\U0001F680abc\U0001F680", "\U0001F44D\U0001F3FDabc",
      // One accented letter at a time, at either end of the text and of a
      // word, folding to one letter or two, next to a line break.
      "\u00E9", "\u00E9e", "e\u00E9", "Stra\u00DFe", "\u00DFtras", "stra\u00DF", "Gr\u00F6\u00DFe GROSSE gro\u00DF",
      "na\u00EFve\nNA\u00CFVE", "S\u00E3o\r\nsao", "r\u00E9sum\u00E9 resume", "\u00C5ngstr\u00F6m", "\u00E0 \u00E9 \u00E8",
      "caf\u00E9\u20AC cafe", "x\u00E9se\u00DF\u00E9", "\u00E9\u00E9abc", "abc\u00C9\u00C9", "e\u00E9e", "s\u00DFs"};
  const std::vector<std::string> queries = {"se",     "i",     "sse",   "abc",   "cafe", "ete abc", "zz abc",
                                            "e",      "stras", "grosse", "gross", "naive", "sao",    "resume",
                                            "angstrom", "ee",  "ss",    "es",    "tras"};
  for (const std::string& bare : texts)
    // Alone, and far enough into a longer text that where the window starts
    // shows in it.
    for (const std::string& text : {bare, std::string(40, 'q') + " " + bare + " " + std::string(60, 'z') + " " + bare})
      for (const std::string& query : queries) {
        const auto words = reference::splitAtSpaces(reference::normalize(query));
        EXPECT_EQ(CaptureSearchIndex::snippet(words, text), reference::snippet(words, text)) << text << " / " << query;
      }
}

// A cluster, a match and a line break at every distance from the text's
// start, so that some place where the text is cut falls inside each.
TEST(CaptureSearchReference, SnippetMatchesWhereverTheTextIsCut) {
  const std::vector<std::string> words = {"ete"};
  for (std::size_t length = 0; length < 1100; ++length) {
    const std::string text =
        std::string(length, 'x') + "e\u0301te\u0301 \n\u0301" + std::string(length % 97, 'y') + "\r\n";
    ASSERT_EQ(CaptureSearchIndex::snippet(words, text), reference::snippet(words, text)) << length;
  }
}

// Words are sought by their two rarest letters: the word found first must
// still be the first one, in either case, near the text's end, after
// near-misses that share those letters, and where the rare letters come
// late in the word.
TEST(CaptureSearchReference, SnippetFindsTheFirstOccurrenceByRareLetters) {
  const std::vector<std::string> words = {"invoice", "zq", "kubernetes", "x1", "quiz", "jazz9"};
  const std::vector<std::string> decoys = {"",          "invoic ",   "nvoice ",   "INVOIC3 ", "zzq ",
                                           "kubernete", "ubernetes", "x 1 ",      "qu iz ",   "jaz z9 "};
  for (const std::string& word : words) {
    std::string upper = word;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& decoy : decoys)
      for (std::size_t before = 0; before < 40; before += 3)
        for (std::size_t after : {0, 1, 7, 15, 16, 17, 60}) {
          const std::string lead(before, before % 2 == 0 ? 'a' : ' ');
          const std::string tail(after, 'w');
          for (const std::string& text : {lead + decoy + word + tail, lead + decoy + upper + tail + " " + word,
                                          lead + decoy + tail, decoy + lead + word.substr(0, word.size() - 1)})
            ASSERT_EQ(CaptureSearchIndex::snippet({word}, text), reference::snippet({word}, text))
                << word << " in \"" << text << "\"";
        }
  }
}

// Accented letters one after another or a few letters apart, where the
// word takes in one of them, several, one whose folding it lacks, or starts
// between them, at every distance from the text's start and so from the
// blocks the text is read by; one followed by a mark that joins it; the word
// right after a letter of two, three or four bytes.
TEST(CaptureSearchReference, SnippetAroundRunsOfAccentedLetters) {
  const std::vector<std::string> runs = {
      "Gr\u00F6\u00DFe",         "d\u00E9j\u00E0",     "\u00C5ngstr\u00F6m",      "r\u00E9sum\u00E9",
      "na\u00EFve",               "\u00FC\u00E9\u00E8", "x\u00E9y\u00E8z",          "\u00E9e\u00E9",
      "s\u00DF\u00DFs",           "Gro\u00DF\u0301e",    "\u00E9\u00E9\u00E9abc",    "abc\u00C9\u00C8",
      "\u00E0\u00E1\u00E2\u00E3", "\u00FCbc\u00F6abc",      "\u20ACabc\u20AC",           "\u2014grosse\u2014",
      "\U0001F680abc"};
  const std::vector<std::string> queries = {"grosse", "deja", "angstrom", "resume", "naive", "uee", "eye",  "yez",
                                            "ee",     "ssss", "sss",      "eeeabc", "abcee", "abc", "aaaa", "ja",
                                            "str",    "ube", "cobabc"};
  for (std::size_t lead = 0; lead < 40; ++lead)
    for (const std::string& run : runs) {
      const std::string text = std::string(lead, 'q') + " " + run + " \u00FC " + run + " tail";
      for (const std::string& query : queries) {
        const auto words = reference::splitAtSpaces(reference::normalize(query));
        ASSERT_EQ(CaptureSearchIndex::snippet(words, text), reference::snippet(words, text))
            << "\"" << text << "\" / " << query;
      }
    }
}

// Line breaks, an accented letter and a tab at every distance before and
// after the word, with more text or none beyond them, so that the window
// starts and ends before, on and after each and at the text's ends.
TEST(CaptureSearchReference, SnippetWindowAtEveryDistanceFromBreaks) {
  const std::vector<std::string> marks = {"\n", "\r\n", "\n \n", "\u00E9", "\t", "\u2028"};
  const std::vector<std::string> words = {"GROSSE", "Gr\u00F6\u00DFe"};
  const std::vector<std::string> query = {"grosse"};
  for (const std::string& word : words)
    for (const std::string& mark : marks)
      for (const std::size_t beyond : {0, 3, 60})
        for (std::size_t distance = 0; distance < 56; ++distance) {
          const std::string outside(beyond, 'o');
          const std::string near(distance, 'n');
          for (const std::string& text :
               {outside + mark + near.substr(0, std::min<std::size_t>(distance, 35)) + word + " after",
                "before " + word + near + mark + outside, outside + mark + word + near + mark + outside})
            ASSERT_EQ(CaptureSearchIndex::snippet(query, text), reference::snippet(query, text)) << "\"" << text << "\"";
        }
}

// The index saved and loaded again.
CaptureSearchIndex reloaded(const CaptureSearchIndex& index) {
  TemporaryFolder folder;
  SearchIndexStore store(folder.path() / "SearchIndex.json");
  EXPECT_FALSE(store.save(index));
  CaptureSearchIndex loaded = store.load();
  EXPECT_EQ(loaded, index);
  return loaded;
}

TEST(CaptureSearchReference, SearchMatches) {
  for (unsigned seed : {1u, 2u, 3u}) {
    Corpus corpus(seed, 120);
    expectSameAsReference(corpus.index, corpus.history, "seed " + std::to_string(seed));
    // Read from a file, all entries come in at once.
    expectSameAsReference(CaptureSearchIndex(corpus.index.entries()), corpus.history,
                          "all at once, seed " + std::to_string(seed));
    expectSameAsReference(reloaded(corpus.index), corpus.history, "reloaded, seed " + std::to_string(seed));
    // Texts added to an index just loaded meet the words it holds already,
    // phrases among them.
    CaptureSearchIndex grown = reloaded(corpus.index);
    for (std::size_t i = 0; i < corpus.history.size(); i += 7)
      grown.update(SearchIndexEntry::make(corpus.history[i].path,
                                          corpusTexts[i % corpusTexts.size()] + "\n" + corpusTexts[8],
                                          corpusNames[i % corpusNames.size()]));
    expectSameAsReference(grown, corpus.history, "added to after reloading, seed " + std::to_string(seed));
    CaptureSearchIndex moved = reloaded(corpus.index);
    moved.move(corpus.history[0].path, corpus.history[4].path);
    expectSameAsReference(moved, corpus.history, "moved after reloading, seed " + std::to_string(seed));
  }
}

// Words are kept as numbers of one to three bytes: a phrase is found where
// its words stand, not where the bytes of one word's number end another's.
TEST(CaptureSearchReference, PhrasesAmongManyWords) {
  std::map<std::string, SearchIndexEntry> entries;
  std::vector<HistoryEntry> history;
  auto add = [&](const std::string& text) {
    const std::string path = "/p/" + std::to_string(history.size()) + ".png";
    history.push_back(capturedEntry(path, static_cast<double>(history.size() % 5)));
    entries.emplace(path, SearchIndexEntry{path, text, std::nullopt});
  };
  for (int block = 0; block < 40; ++block) {
    std::string filler;
    for (int k = 0; k < 500; ++k) filler += "f" + std::to_string(block * 500 + k) + " ";
    add(filler);
  }
  for (const std::string text :
       {"a f5 b", "a f645 b", "x f5 y f645 a f5 b", "f645 f5 b", "a f19999 f5 b f645", "b a f5", "ca f5 bd",
        "a f645 f5 b", "f5 b a f5 f645 b", "a\nf5\n\nb", "alpha f16384 beta", "alpha f128 beta f16384"})
    add(text);
  // Words whose numbers end in the byte that is the whole number of "f5".
  for (int k = 700; k < 1000; ++k) add("f" + std::to_string(k) + " b f5");
  const std::vector<std::string> queries = {"a f5 b",  "f5 b", "a f5",  "a f645 b", "f645 b", "a f19999 f5",
                                            "f5 f645", "a f5 b f645", "alpha f16384 beta", "f128 beta",
                                            "lpha f16384 bet", "f12 beta"};
  CaptureSearchIndex all(entries);
  CaptureSearchIndex oneByOne;
  for (const auto& [path, entry] : entries) oneByOne.update(entry);
  for (const CaptureSearchIndex* index : {&all, &oneByOne})
    for (const std::string& query : queries)
      EXPECT_EQ(index->search(query, history), reference::search(entries, query, history)) << query;
}

TEST(CaptureSearchReference, SearchMatchesAfterChanges) {
  Corpus corpus(4, 200);
  const auto& history = corpus.history;
  CaptureSearchIndex& index = corpus.index;
  // Refresh texts and names, move files, drop some and then many entries.
  index.update({history[0].path, "fresh kubernetes text", std::nullopt});
  index.update({history[1].path, "", "Renamed invoice"});
  index.move(history[2].path, history[3].path);
  index.move(history[5].path, "/home/jo/Pictures/moved crash.png");
  expectSameAsReference(index, history, "after updates and moves");
  // Saved while slots stand out of the keys' order, with captures listed
  // apart since the last rebuild.
  expectSameAsReference(reloaded(index), history, "reloaded after updates and moves");

  std::set<std::string> keeping;
  for (std::size_t i = 0; i < history.size(); i += 2) keeping.insert(history[i].path);
  index.prune(keeping);
  expectSameAsReference(index, history, "after pruning half");

  keeping.erase(history[0].path);
  index.prune(keeping);
  index.update(SearchIndexEntry::make(history[1].path, "back again: crash", "Returned"));
  expectSameAsReference(index, history, "after pruning one and adding back");

  // Thousands of words that leave again with their captures: the word list
  // is compacted and renumbered.
  std::mt19937 random(6);
  std::vector<HistoryEntry> extended = history;
  for (int i = 0; i < 60; ++i) {
    std::string text;
    for (int w = 0; w < 100; ++w) text += "w" + std::to_string(random()) + " ";
    extended.push_back(capturedEntry("/tmp/many " + std::to_string(i) + ".png", i));
    index.update(SearchIndexEntry::make(extended.back().path, text + "crash"));
  }
  expectSameAsReference(index, extended, "with many words");
  index.prune(keeping);
  index.update(SearchIndexEntry::make(history[2].path, "w1 after compaction crash", std::nullopt));
  expectSameAsReference(index, extended, "after the words left");

  // Texts read again and again: so many captures came and went that the
  // word lists are written again, the words of the captures pruned above
  // forgotten and the others numbered afresh (names shrink to fewer bytes),
  // and the texts replaced, outweighing the others, are given back.
  for (int round = 0; round < 400; ++round) {
    const HistoryEntry& capture = history[static_cast<std::size_t>(6 + round % 3)];
    std::string text;
    for (std::size_t k = static_cast<std::size_t>(round); text.size() < 3900; ++k)
      text += corpusTexts[k % corpusTexts.size()] + "\n";
    index.update(SearchIndexEntry::make(capture.path, text + "round " + std::to_string(round) + " crash", "Again"));
  }
  for (const auto& [at, last] : {std::pair{6, "round 399 crash"}, {7, "round 397 crash"}, {8, "round 398 crash"}}) {
    const auto entry = index.entry(history[static_cast<std::size_t>(at)].path);
    ASSERT_TRUE(entry) << at;
    EXPECT_TRUE(entry->text.ends_with(last)) << at;
  }
  expectSameAsReference(index, history, "after many texts replaced");
  expectSameAsReference(reloaded(index), history, "reloaded after many texts replaced");

  // A copy searches on its own; the cleared original finds only file names.
  const CaptureSearchIndex copy = index;
  index.clear();
  expectSameAsReference(copy, history, "copy");
  expectSameAsReference(index, history, "cleared");
}

TEST(CaptureSearchReference, StaleSearchableHistoryIsMatchedAgain) {
  Corpus corpus(5, 40);
  const SearchableHistory searchable(corpus.index, corpus.history);
  corpus.index.update(SearchIndexEntry::make(corpus.history[4].path, "newly indexed zebra"));
  EXPECT_FALSE(searchable.matches(corpus.index));
  EXPECT_EQ(corpus.index.search("zebra", searchable), reference::search(corpus.index.entries(), "zebra", corpus.history));

  // An index given another value, as one read from its file replaces the
  // empty one it started with, is another index to what was matched up
  // with it before.
  CaptureSearchIndex replaced;
  const SearchableHistory early(replaced, corpus.history);
  replaced = CaptureSearchIndex(corpus.index.entries());
  EXPECT_FALSE(early.matches(replaced));
  EXPECT_EQ(replaced.search("kubernetes", early), reference::search(replaced.entries(), "kubernetes", corpus.history));
  const SearchableHistory copied(replaced, corpus.history);
  replaced = corpus.index;
  EXPECT_FALSE(copied.matches(replaced));
  EXPECT_EQ(replaced.search("zebra", copied), reference::search(replaced.entries(), "zebra", corpus.history));
}

}  // namespace
}  // namespace pictrove
