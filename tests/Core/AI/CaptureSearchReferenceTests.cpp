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
#include "Core/AI/SearchWordsFile.h"
#include "Core/Base/Unicode.h"
#include "Core/Base/Whitespace.h"
#include "Core/Base/Words.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

namespace reference {

std::string foldedCaseAndMarks(std::string_view text) {
  return Unicode::withoutDiacritics(Unicode::caseFolded(text));
}

bool isLetterOrNumber(std::string_view character) {
  std::u32string scalars = Unicode::toUtf32(character);
  if (scalars.empty()) return false;
  return Unicode::isAlphabetic(scalars.front()) || Unicode::hasNumericType(scalars.front());
}

std::vector<std::string> splitAtSpaces(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

int wordScore(const std::string& text, const std::string& word, int atStart, int inside) {
  std::size_t position = text.find(word);
  if (position == std::string::npos) return 0;
  while (position != std::string::npos) {
    if (position == 0 || text[position - 1] == ' ') return atStart;
    position = text.find(word, position + word.size());
  }
  return inside;
}

std::string normalize(std::string_view text) {
  std::string folded = Unicode::withoutDiacritics(Unicode::caseFolded(Unicode::widthFolded(text)));
  std::string spaced;
  for (std::string_view character : Unicode::graphemes(folded)) spaced += isLetterOrNumber(character) ? character : " ";
  return Words::joined(splitAtSpaces(spaced));
}

std::optional<std::string> snippet(const std::vector<std::string>& words, std::string_view text) {
  std::vector<std::string> pieces;
  for (auto& line : Whitespace::lines(text))
    if (!line.empty()) pieces.push_back(std::move(line));
  const std::string flat = Words::joined(pieces);
  const std::vector<std::string_view> characters = Unicode::graphemes(flat);
  std::string folded;
  std::vector<std::size_t> starts;
  for (std::string_view character : characters) {
    starts.push_back(folded.size());
    folded += foldedCaseAndMarks(character);
  }
  starts.push_back(folded.size());
  for (const std::string& word : words) {
    if (word.empty()) continue;
    for (std::size_t position = folded.find(word); position != std::string::npos;
         position = folded.find(word, position + 1)) {
      auto first = std::lower_bound(starts.begin(), starts.end() - 1, position);
      if (first == starts.end() - 1 || *first != position) continue;
      const std::size_t begin = static_cast<std::size_t>(first - starts.begin());
      auto last = std::upper_bound(starts.begin(), starts.end(), position + word.size() - 1);
      const std::size_t end = static_cast<std::size_t>(last - starts.begin());
      const std::size_t windowBegin = begin > 30 ? begin - 30 : 0;
      const std::size_t windowEnd = std::min(characters.size(), end + 50);
      std::string window;
      for (std::size_t i = windowBegin; i < windowEnd; ++i) window += characters[i];
      std::string result = Whitespace::trimmedSpaces(window);
      if (windowBegin > 0) result = "\u2026" + result;
      if (windowEnd < characters.size()) result += "\u2026";
      return result;
    }
  }
  return std::nullopt;
}

std::vector<SearchHit> search(const std::map<std::string, SearchIndexEntry>& entries, std::string_view query,
                              const std::vector<HistoryEntry>& history) {
  const std::vector<std::string> words = splitAtSpaces(normalize(query));
  std::vector<SearchHit> hits;
  if (words.empty()) {
    for (const auto& item : history) hits.push_back(SearchHit{item, 0, std::nullopt});
    return hits;
  }
  const std::string phrase = Words::joined(words);
  for (const auto& item : history) {
    auto found = entries.find(item.path);
    const SearchIndexEntry* indexed = found == entries.end() ? nullptr : &found->second;
    std::string nameSource = std::filesystem::path(item.path).filename().stem().string() + ' ';
    if (indexed != nullptr && indexed->smartName) nameSource += *indexed->smartName;
    const std::string name = normalize(nameSource);
    const std::string text = indexed != nullptr ? normalize(indexed->text) : std::string();
    int score = 0;
    bool everyWord = true;
    for (const auto& word : words) {
      const int nameScore = wordScore(name, word, 6, 3);
      const int textScore = wordScore(text, word, 2, 1);
      if (nameScore == 0 && textScore == 0) {
        everyWord = false;
        break;
      }
      score += nameScore + textScore;
    }
    if (!everyWord) continue;
    if (words.size() >= 2) {
      if (name.find(phrase) != std::string::npos) {
        score += 6;
      } else if (text.find(phrase) != std::string::npos) {
        score += 3;
      }
    }
    std::optional<std::string> excerpt;
    if (std::any_of(words.begin(), words.end(), [&](const auto& w) { return text.find(w) != std::string::npos; }))
      excerpt = snippet(words, indexed->text);
    hits.push_back(SearchHit{item, score, std::move(excerpt)});
  }
  std::stable_sort(hits.begin(), hits.end(), [](const SearchHit& a, const SearchHit& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.entry.date > b.entry.date;
  });
  return hits;
}

}  // namespace reference

HistoryEntry capturedEntry(std::string path, double date) {
  HistoryEntry entry;
  entry.id = Uuid::random();
  entry.path = std::move(path);
  entry.date = Date{date};
  return entry;
}

// Texts a screen shows, with the forms folding has to meet: accents,
// full-width letters, capitals, German sharp s, ligatures, combining marks,
// CJK, numbers of other scripts, emoji, and line breaks of every kind.
const std::vector<std::string> corpusTexts = {
    "Kubernetes pod crashed\nCrashLoopBackOff: back-off restarting failed container",
    "Invoice #2024-117\r\nTotal due: 1\u00A0200,00 \u20AC\nPayment received, thank you",
    "Cr\u00E8me br\u00FBl\u00E9e \u2014 Caf\u00E9 de Flore \u2014 R\u00C9SUM\u00C9 na\u00EFve",
    "\uFF2B\uFF55\uFF42\uFF45\uFF52\uFF4E\uFF45\uFF54\uFF45\uFF53 \uFF43\uFF52\uFF41\uFF53\uFF48 in full width",
    "Stra\u00DFe und GROSSE Fl\u00FCsse \uFB01le \uFB02ow",
    "e\u0301te\u0301 deja\u0300 vu \u2028line separated\u2029paragraph\u0085next line",
    "\u6771\u4EAC\u30BF\u30EF\u30FC \u30B9\u30AF\u30EA\u30FC\u30F3\u30B7\u30E7\u30C3\u30C8 \uFF11\uFF12\uFF13",
    "build \U0001F680 passed \u2713 \u0662\u0660\u0662\u0664 \u00BD cup",
    "error: expected ';' after expression\n    at main.cpp:42:17\n\n\nerror: use of undeclared identifier",
    "Please check your card\tPayment declined\fcard ending 4242",
    "   leading blanks and a very long line that goes on and on so the excerpt window has to cut it "
    "somewhere well before the end of this text, which keeps going with kubernetes and invoice words",
    "\u0130stanbul \u0131s\u0131k I\u0307 dotted capitals and the Greek \u03A3\u0399\u03A3\u03A5\u03A6\u039F\u03A3",
    "",
    "no letters: ... --- !!! ???",
    "crash crash crash kubernetes crashed crashing recrash",
};

const std::vector<std::string> corpusNames = {
    "Kubernetes crash report", "", "Caf\u00E9 menu", "Invoice \uFF12\uFF10\uFF12\uFF14", "error dialog",
};

const std::vector<std::string> corpusQueries = {
    "kubernetes crash", "KUBERNETES", "kubern", "ubern", "crash", "rash", "cr", "c", "e", "invoice",
    "INVOICE 2024", "creme brulee", "CR\u00C8ME", "cafe de flore", "resume naive", "strasse", "GROSSE", "file flow",
    "ete deja vu", "separated paragraph next", "\u6771\u4EAC", "\u30BF\u30EF\u30FC", "123", "\uFF11\uFF12\uFF13",
    "\u0662\u0660", "passed", "expected after expression", "main cpp 42", "card ending", "check your card",
    "payment declined", "declined payment", "istanbul", "\u03C3\u03B9\u03C3\u03C5\u03C6\u03BF\u03C3", "zyxwvut",
    "kubernetes zyxwvut", "error", "error error", "crash kubernetes", "crashed crashing", "report",
    "screenshot", "png", "shot 1", "a b c", "   ", "!!!", "", "ecran", "e\u0301cran", "menu", "dialog error",
    "\uFF49\uFF4E\uFF56\uFF4F\uFF49\uFF43\uFF45", "quokka", "QUOKKA photo", "okka pho", "photo quokka",
    "\u00E9cureuil",
};

const std::vector<std::string> corpusFiles = {
    "Screenshot 2024-05-01 at 10.00.00", "kubernetes-crash_log", "\u00C9cran", "Invoice_2024", "shot 1",
    "error dialog", "caf\u00E9", "\uFF33\uFF28\uFF2F\uFF34",
};

// A history of captures over the corpus; some share a date, some are not indexed.
struct Corpus {
  CaptureSearchIndex index;
  std::vector<HistoryEntry> history;

  explicit Corpus(unsigned seed, std::size_t count) {
    std::mt19937 random(seed);
    auto pick = [&](const auto& list) { return list[random() % list.size()]; };
    for (std::size_t i = 0; i < count; ++i) {
      const std::string path =
          "/home/jo/Pictures/" + pick(corpusFiles) + " " + std::to_string(i) + (i % 3 == 0 ? ".png" : ".jpg");
      history.push_back(capturedEntry(path, static_cast<double>(random() % 8)));
      // Some the index doesn't hold have words in their names that no
      // indexed capture has.
      if (i % 25 == 24) history.back().path = "/home/jo/Pictures/Quokka photo " + std::to_string(i) + ".png";
      if (i % 25 == 19) history.back().path = "/home/jo/Pictures/\u00C9cureuil " + std::to_string(i) + ".png";
      if (i % 5 == 4) continue;
      std::string text = pick(corpusTexts) + (random() % 2 ? "\n" + pick(corpusTexts) : std::string());
      std::optional<std::string> name;
      if (random() % 2) name = pick(corpusNames);
      index.update(SearchIndexEntry::make(path, text, name));
    }
  }
};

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

ino_t inodeOf(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// The index saved and loaded again, its folded words read from the file
// beside the index file rather than folded anew.
CaptureSearchIndex reloaded(const CaptureSearchIndex& index) {
  TemporaryFolder folder;
  SearchIndexStore store(folder.path() / "SearchIndex.json");
  EXPECT_FALSE(store.save(index));
  const auto words = SearchWordsFile::beside(store.url());
  const ino_t saved = inodeOf(words);
  CaptureSearchIndex loaded = store.load();
  // A file that was not used is written again, under a new inode.
  EXPECT_NE(saved, 0u);
  EXPECT_EQ(inodeOf(words), saved) << "the saved words were not used";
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
