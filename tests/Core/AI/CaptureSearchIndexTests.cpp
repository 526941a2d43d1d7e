/*
 * Checks the search over past captures, from the scoring of single words to the file the index is
 * kept in. CaptureSearchIndex holds recognised text and smart names by path, and search() combines
 * them with the file names of the history it is given, so a capture that was never indexed can
 * still be found. SearchIndexStore saves the index as JSON and loads it, setting aside a file it
 * can't decode, and SearchIndexScanner reads that JSON block by block. The two reading paths are
 * compared with a plain reading of the same bytes, using many damaged files made from a fixed
 * random seed.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "Core/AI/CaptureSearchIndex.h"
#include "Core/AI/SearchIndexScanner.h"
#include "Core/AI/SearchIndexStore.h"
#include "Core/Base/ContentHash.h"
#include "Core/Base/Unicode.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

// The random id makes each entry unlike the others, so comparing whole entries shows which one
// came back. A larger date is newer.
HistoryEntry capture(std::string path, double date = 0, CaptureKind kind = CaptureKind::screenshot) {
  HistoryEntry entry;
  entry.id = Uuid::random();
  entry.path = std::move(path);
  entry.kind = kind;
  entry.date = Date{date};
  return entry;
}

// Keeps the order of the hits, so a comparison checks the ranking along with the scores.
std::vector<std::pair<std::string, int>> scores(const std::vector<SearchHit>& hits) {
  std::vector<std::pair<std::string, int>> out;
  for (const auto& hit : hits) out.emplace_back(hit.entry.path, hit.score);
  return out;
}

// A file that can't be opened reads as an empty string, just like an empty one.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::filesystem::path& path, std::string_view text) {
  // The unnamed stream closes at the end of the statement, so the bytes are in the file before a
  // test loads it. An existing file is replaced.
  std::ofstream(path, std::ios::binary) << text;
}

TEST(CaptureSearchIndex, Normalize) {
  struct Case { const char* name; std::string text; std::string expected; };
  // Only letters and number characters survive; any run of other characters becomes one space, and
  // none is left at the ends. Full-width digits fold to plain ones, but a superscript two or a
  // one-half sign stays what it is.
  const Case cases[] = {
      {"case and accents fold", "Crème BRÛLÉE", "creme brulee"},
      {"full-width letters and digits fold", "\uFF21\uFF22\uFF23 \uFF11\uFF12", "abc 12"},
      {"German sharp s folds to ss", "Straße", "strasse"},
      {"punctuation separates words", "error-log_v2.final", "error log v2 final"},
      {"runs of separators and ends vanish", "  --hello,,,  world!  ", "hello world"},
      {"numbers without letters stay", "\u00B2 \u00BD 42", "\u00B2 \u00BD 42"},
      {"emoji and symbols are separators", "build\U0001F680passed \u2713", "build passed"},
      {"line breaks and tabs are separators", "one\ntwo\tthree", "one two three"},
      {"no letters or numbers", " .,;-!? ", ""},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CaptureSearchIndex::normalize(c.text), c.expected) << c.name;
}

// Four captures, newest first, two of them with recognised text.
struct SearchFixture {
  std::vector<HistoryEntry> history{
      capture("/home/jo/Desktop/checkout-error.png", 400),
      capture("/home/jo/Desktop/Screenshot 1.png", 300),
      capture("/home/jo/Desktop/Recording.mp4", 200, CaptureKind::recording),
      capture("/home/jo/Desktop/invoices_2024.jpg", 100),
  };
  // The checkout picture and the recording are left out here on purpose: they can be found by file
  // name alone. The optional third argument is the smart name.
  CaptureSearchIndex index{std::vector<SearchIndexEntry>{
      SearchIndexEntry::make("/home/jo/Desktop/Screenshot 1.png", "Payment declined\nPlease check your card",
                             "Payment error dialog"),
      SearchIndexEntry::make("/home/jo/Desktop/invoices_2024.jpg", "Total due: 120 EUR; payments received"),
  }};
};

// Each query word earns 6 where it starts a word of the file name or smart name, or 3 inside one,
// and on top of that 2 at a word start in the text or 1 inside a word. Words that follow each
// other as in the query add 6 in a name or 3 in the text. A capture in which one of the words is
// nowhere found is dropped.
TEST(CaptureSearchIndex, Scores) {
  SearchFixture f;
  using Scores = std::vector<std::pair<std::string, int>>;
  const std::string checkout = f.history[0].path, shot = f.history[1].path, invoices = f.history[3].path;
  struct Case { const char* name; std::string query; Scores expected; };
  // "payment" starts the smart name of the screenshot for 6 and its text for 2, which makes 8; the
  // invoice has it only as the start of "payments" in its text, for 2. "declined please" earns 2 +
  // 2 for the words and 3 for standing side by side. Names are compared in normalised form, where
  // the hyphen is a space, so "checkouterror" finds nothing.
  const Case cases[] = {
      // "checkout error": 6 + 6 for the words, 6 for the phrase in the name.
      {"file name only, with the phrase", "checkout error", {{checkout, 18}}},
      // name start 6 + text start 2 (payments) for "payment"; name inside 3 for "heckout".
      {"word start in smart name and text", "payment", {{shot, 8}, {invoices, 2}}},
      {"inside a word of the file name", "heckout", {{checkout, 3}}},
      {"inside a word of the text only", "ayments", {{invoices, 1}}},
      // Both files have "error" at a word start in their names; the newer comes first.
      {"equal scores, newest first", "ERROR", {{checkout, 6}, {shot, 6}}},
      // "declined" 2, "please" 2, adjacent only in the text: 3.
      {"phrase only in the text", "declined please", {{shot, 7}}},
      // The words stand apart in the text: no bonus.
      {"words apart get no bonus", "please declined", {{shot, 4}}},
      {"one word missing drops the entry", "payment checkout", {}},
      {"underscore separates words of the file name", "2024", {{invoices, 6}}},
      {"a word never spans a hyphen", "checkouterror", {}},
      {"accents and capitals don't matter", "PAYMÉNT", {{shot, 8}, {invoices, 2}}},
      {"full-width query", "\uFF30\uFF41\uFF59\uFF4D\uFF45\uFF4E\uFF54", {{shot, 8}, {invoices, 2}}},
      {"the extension is not searched", "png", {}},
      {"an unindexed recording is found by its file name", "recording", {{f.history[2].path, 6}}},
  };
  for (const auto& c : cases) EXPECT_EQ(scores(f.index.search(c.query, f.history)), c.expected) << c.name;
}

TEST(CaptureSearchIndex, EmptyQueryListsEveryEntryInOrder) {
  SearchFixture f;
  // All three queries normalise to nothing, "?!-" included, and nothing to look for means the
  // whole history comes back, not an empty list.
  for (const char* query : {"", "   ", "?!-"}) {
    auto hits = f.index.search(query, f.history);
    ASSERT_EQ(hits.size(), f.history.size()) << query;
    for (std::size_t i = 0; i < hits.size(); ++i) {
      EXPECT_EQ(hits[i].entry, f.history[i]);
      EXPECT_EQ(hits[i].score, 0);
      EXPECT_FALSE(hits[i].snippet);
    }
  }
}

TEST(CaptureSearchIndex, EqualScoreAndDateKeepHistoryOrder) {
  // The newer date 9 comes first although it stands last. The other two tie in score and date and
  // stay in the order given, which here is not the alphabetical one.
  std::vector<HistoryEntry> history{capture("/a/zeta report.png", 5), capture("/a/alpha report.png", 5),
                                    capture("/a/beta report.png", 9)};
  auto hits = CaptureSearchIndex{}.search("report", history);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].entry.path, "/a/beta report.png");
  EXPECT_EQ(hits[1].entry.path, "/a/zeta report.png");
  EXPECT_EQ(hits[2].entry.path, "/a/alpha report.png");
  EXPECT_EQ(hits[0].entry, history[2]);  // copied whole
}

TEST(CaptureSearchIndex, HitSnippets) {
  SearchFixture f;
  struct Case { const char* name; std::string query; std::string path; std::optional<std::string> snippet; };
  // A snippet begins up to 30 characters before the match. With the line break read as a space,
  // "card" stands at position 35, so the cut falls at 5, inside "Payment", and leaves "nt
  // declined" behind the ellipsis.
  const Case cases[] = {
      {"line breaks read as spaces", "card", f.history[1].path, "\u2026nt declined Please check your card"},
      {"name match only: no snippet", "checkout", f.history[0].path, std::nullopt},
      {"words found only in the name give none", "error", f.history[1].path, std::nullopt},
      {"snippet of the stored text, not the normalised one", "due", f.history[3].path,
       "Total due: 120 EUR; payments received"},
  };
  for (const auto& c : cases) {
    auto hits = f.index.search(c.query, f.history);
    // Looked up by path because the place of a hit depends on the scores of the others.
    auto found = std::find_if(hits.begin(), hits.end(), [&](const SearchHit& h) { return h.entry.path == c.path; });
    // Has to stop the test on a miss, since found is dereferenced next.
    ASSERT_NE(found, hits.end()) << c.name;
    EXPECT_EQ(found->snippet, c.snippet) << c.name;
  }
}

// Scoring and snippets compare text differently. Scoring uses the normalised text, where
// full-width letters are plain ones; the snippet search ignores only case and accents, so the same
// word is found but can't be shown.
TEST(CaptureSearchIndex, FullWidthTextScoresWithoutSnippet) {
  std::vector<HistoryEntry> history{capture("/a/shot.png")};
  CaptureSearchIndex index{std::vector<SearchIndexEntry>{
      SearchIndexEntry::make("/a/shot.png", "Total \uFF49\uFF4E\uFF56\uFF4F\uFF49\uFF43\uFF45 due")}};
  auto hits = index.search("invoice", history);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].score, 2);
  EXPECT_FALSE(hits[0].snippet);
}

TEST(CaptureSearchIndex, Snippet) {
  const std::string forty = "0123456789 123456789 123456789 123456789";  // 40 characters
  // The string is 50 characters long and ends in a blank. A window of fifty characters after the
  // match therefore ends on that blank, and trimming leaves 49.
  const std::string sixty = forty + " 12345678 ";                         // 50 characters plus a space
  struct Case { const char* name; std::vector<std::string> words; std::string text; std::optional<std::string> expected; };
  // The window holds 30 characters before the match and 50 after it. In "xx" + forty + "needle"
  // the match is at 42, so the window opens at 12, which is position 10 of forty, a blank;
  // trimming moves the start to position 11. The 50 characters after the match are all of the next
  // forty and 10 more. An ellipsis appears only on a side where text was cut off.
  const Case cases[] = {
      {"short text whole", {"needle"}, "a needle here", "a needle here"},
      {"no word occurs", {"hay"}, "a needle here", std::nullopt},
      {"empty text", {"hay"}, "", std::nullopt},
      {"the first word that occurs wins", {"zzz", "here", "needle"}, "a needle here", "a needle here"},
      {"line breaks flatten, empty lines drop", {"two"}, "one\r\n\n\ntwo\u2028three", "one two three"},
      {"accents and case ignored", {"cafe"}, "Le CAFÉ noir", "Le CAFÉ noir"},
      {"width is not ignored", {"cafe"}, "\uFF43\uFF41\uFF46\uFF45", std::nullopt},
      // The window's first character is a space, trimmed after the ellipsis.
      {"thirty before, fifty after, ellipses both sides",
       {"needle"}, "xx" + forty + "needle" + forty + forty,
       "\u2026" + forty.substr(11) + "needle" + forty + forty.substr(0, 10) + "\u2026"},
      {"window at the text's end: no trailing ellipsis",
       {"needle"}, "xx" + forty + "needle" + forty,
       "\u2026" + forty.substr(11) + "needle" + forty},
      {"window at the start: no leading ellipsis, blanks trimmed",
       {"needle"}, "   needle" + forty + forty,
       "needle" + forty + forty.substr(0, 10) + "\u2026"},
      {"trailing blank of the window trimmed",
       {"needle"}, "needle" + sixty + "x",
       "needle" + sixty.substr(0, 49) + "\u2026"},
      {"characters, not bytes", {"ete"}, std::string(40, 'a') + "\u00C9T\u00C9" + "\u00E0",
       "\u2026" + std::string(30, 'a') + "\u00C9T\u00C9\u00E0"},
  };
  for (const auto& c : cases) EXPECT_EQ(CaptureSearchIndex::snippet(c.words, c.text), c.expected) << c.name;
}

TEST(CaptureSearchIndex, EntryCutsTextAtLimit) {
  std::string text;
  // Each turn adds one visible character made of two code points and three bytes. A cut that
  // counted code points or bytes would keep far fewer than 4000 characters.
  for (int i = 0; i < 4001; ++i) text += "e\u0301";  // one character, two code points
  auto entry = SearchIndexEntry::make("/a.png", text);
  EXPECT_EQ(Unicode::graphemeCount(entry.text), 4000u);
  EXPECT_EQ(SearchIndexEntry::make("/a.png", "short").text, "short");
}

TEST(CaptureSearchIndex, Changes) {
  using Entries = std::vector<SearchIndexEntry>;
  const SearchIndexEntry a{"/a.png", "alpha", "Alpha name"};
  const SearchIndexEntry b{"/b.png", "beta", std::nullopt};
  struct Case { const char* name; Entries start; std::function<void(CaptureSearchIndex&)> change; Entries expected; };
  // In an update, empty text and a missing name mean "nothing new", so the stored value stays;
  // this lets text and name arrive separately. A move changes the key and the entry's own path
  // together and overwrites whatever was at the target, but a move from an unknown path must leave
  // the target alone. Pruning with a path that isn't indexed adds nothing.
  const Case cases[] = {
      {"later entry of a path wins at init", {a, {"/a.png", "again", std::nullopt}}, [](auto&) {},
       {{"/a.png", "again", std::nullopt}}},
      {"update inserts", {}, [&](auto& i) { i.update(b); }, {b}},
      {"update with empty text and no name keeps both", {a},
       [](auto& i) { i.update({"/a.png", "", std::nullopt}); }, {a}},
      {"update with new text keeps the name", {a},
       [](auto& i) { i.update({"/a.png", "fresh", std::nullopt}); }, {{"/a.png", "fresh", "Alpha name"}}},
      {"update with a name keeps the text", {a},
       [](auto& i) { i.update({"/a.png", "", "New"}); }, {{"/a.png", "alpha", "New"}}},
      {"move re-keys", {a}, [](auto& i) { i.move("/a.png", "/c.png"); }, {{"/c.png", "alpha", "Alpha name"}}},
      {"move from an unindexed path changes nothing", {a}, [](auto& i) { i.move("/x.png", "/a.png"); }, {a}},
      {"move onto an indexed path replaces it", {a, b}, [](auto& i) { i.move("/a.png", "/b.png"); },
       {{"/b.png", "alpha", "Alpha name"}}},
      {"prune keeps listed paths", {a, b}, [](auto& i) { i.prune({"/b.png", "/z.png"}); }, {b}},
      {"clear", {a, b}, [](auto& i) { i.clear(); }, {}},
  };
  for (const auto& c : cases) {
    CaptureSearchIndex index(c.start);
    c.change(index);
    EXPECT_EQ(index, CaptureSearchIndex(c.expected)) << c.name;
    // An index built from a list is keyed by each entry's path, and no change in the table may let
    // the two drift apart.
    for (const auto& [path, entry] : index.entries()) EXPECT_EQ(entry.path, path) << c.name;
  }
}

// A stored file may hold an entry under a key that is not its path: the
// entry keeps its own path through copies, saving and loading; one held
// under its path gives it back as the key.
TEST(CaptureSearchIndex, EntryUnderAnotherKeyKeepsItsPath) {
  // The constructor that takes a map keeps the keys as given, unlike the one that takes a list.
  const CaptureSearchIndex index(std::map<std::string, SearchIndexEntry>{
      {"/key", {"/other.png", "alpha", std::nullopt}}, {"/b.png", {"/b.png", "beta", "Beta"}}});
  TemporaryFolder folder;
  SearchIndexStore store(folder.path() / "SearchIndex.json");
  // save() returns something that is true when it failed, hence the reversed check.
  ASSERT_FALSE(store.save(index));
  const CaptureSearchIndex copy = index;
  // The last of the four is loaded by a new store at the same place, so its result can come only
  // from the file and not from anything the first store remembers.
  for (const CaptureSearchIndex& held : {index, copy, store.load(), SearchIndexStore(store.url()).load()}) {
    EXPECT_EQ(held.entry("/key"), (SearchIndexEntry{"/other.png", "alpha", std::nullopt}));
    EXPECT_EQ(held.entry("/b.png"), (SearchIndexEntry{"/b.png", "beta", "Beta"}));
    EXPECT_EQ(held.toJson()["entries"]["/key"]["path"], "/other.png");
  }
  CaptureSearchIndex changed = index;
  // A move gives the entry the new key as its path, so "/other.png" is gone afterwards.
  changed.move("/key", "/moved.png");
  // The move has freed "/key", so this inserts a new entry. Done before the move, it would have
  // merged its text into the old one.
  changed.update({"/key", "gamma", std::nullopt});
  EXPECT_EQ(changed.entry("/moved.png"), (SearchIndexEntry{"/moved.png", "alpha", std::nullopt}));
  EXPECT_EQ(changed.entry("/key"), (SearchIndexEntry{"/key", "gamma", std::nullopt}));
  EXPECT_FALSE(changed == index);
}

TEST(SearchIndexStore, WritesCompactSortedJson) {
  TemporaryFolder folder;
  // The "Pictrove" folder doesn't exist yet, so save() has to create it.
  SearchIndexStore store(folder.path() / "Pictrove" / "SearchIndex.json");
  // Given in reverse order, to show that the keys are sorted in the file.
  CaptureSearchIndex index{std::vector<SearchIndexEntry>{{"/b.png", "line\n\"two\"", std::nullopt},
                                                         {"/a.png", "one", "Name"}}};
  ASSERT_FALSE(store.save(index));
  // The bytes are compared, not just the meaning: no spaces or final line break, slashes escaped,
  // and a missing smart name left out rather than written as null.
  EXPECT_EQ(readFile(store.url()),
            R"({"entries":{"\/a.png":{"path":"\/a.png","smartName":"Name","text":"one"},)"
            R"("\/b.png":{"path":"\/b.png","text":"line\n\"two\""}}})");
  EXPECT_EQ(store.load(), index);
  // The owner may read and write and no other permission bit may be set, since the file holds text
  // read from the user's captures.
  EXPECT_EQ(std::filesystem::status(store.url()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  store.remove();
  EXPECT_FALSE(std::filesystem::exists(store.url()));
  store.remove();  // already gone: ignored
  EXPECT_EQ(store.load(), CaptureSearchIndex{});
}

TEST(SearchIndexStore, Reads) {
  // Above the 4000 characters at which make() cuts, to show that loading doesn't cut.
  const std::string longText(4100, 'x');
  struct Case { const char* name; std::optional<std::string> file; CaptureSearchIndex expected; };
  // Reading is all or nothing: one entry with a missing or wrongly typed field empties the whole
  // index. Among repeated keys the last counts, even when an earlier one had the wrong type, as
  // with "path":3. In the case with a byte that is no UTF-8 the literal is split after \xFF
  // because the b is a hex digit and would otherwise become part of the escape.
  const Case cases[] = {
      {"missing file", std::nullopt, {}},
      {"empty file", "", {}},
      {"not JSON", "{entries", {}},
      {"no entries key", R"({"items":{}})", {}},
      {"entries not an object", R"({"entries":[]})", {}},
      {"an entry without text empties all",
       R"({"entries":{"/a":{"path":"/a","text":"ok"},"/b":{"path":"/b"}}})", {}},
      {"a number as text empties all", R"({"entries":{"/a":{"path":"/a","text":3}}})", {}},
      {"unescaped slashes, unknown keys and null name",
       R"({"version":2,"entries":{"/a":{"path":"/a","text":"ok","smartName":null,"extra":1}}})",
       CaptureSearchIndex{std::vector<SearchIndexEntry>{{"/a", "ok", std::nullopt}}}},
      {"keys kept as stored, text not cut",
       R"({"entries":{"\/key":{"path":"\/other","text":")" + longText + R"("}}})",
       CaptureSearchIndex(std::map<std::string, SearchIndexEntry>{{"/key", {"/other", longText, std::nullopt}}})},
      {"nested unknown values are skipped",
       R"({"x":{"entries":3},"entries":{"/a":{"extra":{"path":1,"list":[{"text":2}]},"path":"/a","text":"ok"}},"y":[1]})",
       CaptureSearchIndex{std::vector<SearchIndexEntry>{{"/a", "ok", std::nullopt}}}},
      {"repeated keys: the last counts",
       R"({"entries":{"/a":{"path":3,"text":"one","path":"/a","smartName":"N","smartName":null},)"
       R"("/b":{"path":"/b","text":"x"},"/b":{"path":"/b","text":"y"}}})",
       CaptureSearchIndex{std::vector<SearchIndexEntry>{{"/a", "one", std::nullopt}, {"/b", "y", std::nullopt}}}},
      {"a repeated entries key replaces the first",
       R"({"entries":{"/a":{"path":"/a","text":"old"}},"entries":{"/b":{"path":"/b","text":"new"}}})",
       CaptureSearchIndex{std::vector<SearchIndexEntry>{{"/b", "new", std::nullopt}}}},
      {"a number as smart name empties all", R"({"entries":{"/a":{"path":"/a","text":"ok","smartName":1}}})", {}},
      {"an entry that is no object empties all", R"({"entries":{"/a":"text"}})", {}},
      {"a list at the top", R"([{"entries":{}}])", {}},
      {"text after the value", R"({"entries":{}} x)", {}},
      // Laid out as this program writes it, with what such a file may hold.
      {"escapes, a byte order mark and white space",
       "\xEF\xBB\xBF {\n \"entries\" : {\"\\/a\" : {\"path\":\"\\/a\", \"smartName\":\"N\\u00e9\","
       "\"text\":\"l\\n\\\"q\\\" \\\\ \\t\\ud83d\\ude80 caf\xC3\xA9\"} } }\r\n",
       CaptureSearchIndex{std::vector<SearchIndexEntry>{
           {"/a", "l\n\"q\" \\ \t\U0001F680 caf\u00E9", "N\u00E9"}}}},
      {"a byte that is no UTF-8 empties all", "{\"entries\":{\"/a\":{\"path\":\"/a\",\"text\":\"a\xFF" "b\"}}}", {}},
      {"a lone surrogate empties all", R"({"entries":{"/a":{"path":"/a","text":"\ud83d x"}}})", {}},
      {"a raw line break in a string empties all", "{\"entries\":{\"/a\":{\"path\":\"/a\",\"text\":\"a\nb\"}}}", {}},
  };
  for (const auto& c : cases) {
    TemporaryFolder folder;
    SearchIndexStore store(folder.path() / "SearchIndex.json");
    // Without a value no file is written, which is different from writing an empty one.
    if (c.file) writeFile(store.url(), *c.file);
    EXPECT_EQ(store.load(), c.expected) << c.name;
    // A file that does not decode is kept aside, not left for the next save.
    const bool unreadable = c.file && c.expected == CaptureSearchIndex{};
    EXPECT_EQ(std::filesystem::exists(store.url().string() + ".unreadable"), unreadable) << c.name;
    // The bad file is moved, not copied: it is gone from its old place.
    EXPECT_EQ(std::filesystem::exists(store.url()), c.file && !unreadable) << c.name;
  }
  TemporaryFolder folder;
  SearchIndexStore store(folder.path() / "SearchIndex.json");
  writeFile(store.url(), R"({"entries":{}})");
  EXPECT_EQ(store.load(), CaptureSearchIndex{});
  // An empty index is a valid result, so this file must stay where it is.
  EXPECT_TRUE(std::filesystem::exists(store.url()));
}

// The reader takes files as they are written here in one pass and leaves
// all others to a general reader; both must read any file as a general JSON
// reader does. Files with one byte changed, anywhere, to bytes that matter
// to JSON.
TEST(SearchIndexStore, ReadsEveryFileAsAGeneralReaderDoes) {
  // Mixes escaped and raw characters beyond ASCII, a null name and both kinds of backslash escape,
  // so that a changed byte can hit each of them.
  const std::string written =
      R"({"entries":{"\/a b.png":{"path":"\/a b.png","smartName":"Caf\u00e9 \ud83d\ude80","text":"one\n\"two\"\t)"
      "caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x9A\x80\"},\"\\/c.png\":{\"path\":\"\\/c.png\",\"smartName\":null,\"text\":\"x\\\\y\"}}}";
  const std::string bytes = "\"\\{}[],:u0n /\x01\x7F\x80\xC3\xE2\xFF";
  // The fixed seed gives the same numbers on each run, so a failure can be repeated.
  std::mt19937 random(7);
  TemporaryFolder folder;
  for (int round = 0; round < 400; ++round) {
    std::string text = written;
    text[random() % text.size()] = bytes[random() % bytes.size()];
    // In every fourth round a byte is added as well, which shifts all that follows instead of just
    // replacing one place.
    if (round % 4 == 0) text.insert(random() % text.size(), 1, bytes[random() % bytes.size()]);
    CaptureSearchIndex expected;
    try {
      // Valid JSON of the wrong shape yields no value and becomes an empty index. JSON that
      // doesn't parse throws, and expected keeps its empty start value, so both kinds of failure
      // ask the same of load().
      expected = CaptureSearchIndex::fromJson(Json::parse(text)).value_or(CaptureSearchIndex{});
    } catch (const Json::exception&) {
    }
    // Each round has its own file name, so a file set aside in one round can't get in the way of
    // the next.
    SearchIndexStore store(folder.path() / ("SearchIndex" + std::to_string(round) + ".json"));
    writeFile(store.url(), text);
    ASSERT_EQ(store.load(), expected) << text;
  }
}

// The file is read a block at a time: a step cut off at a block's end is
// read again with more, whatever falls at the cut (an escape, a surrogate
// pair, a byte order mark, an entry longer than a block), and reads must
// come out as the whole file read at once, short reads included.
TEST(SearchIndexScanner, ReadsBlockByBlockAsWhole) {
  // Longer than all but the largest block size below, so an entry has to be put together from many
  // blocks.
  const std::string longText(5000, 'y');
  // Whole files, files with faults and files that just stop. The third entry is used again below
  // by its index, so the order matters.
  std::vector<std::string> files = {
      R"({"entries":{}})",
      "\xEF\xBB\xBF {\n \"entries\" : {\"\\/a\" : {\"path\":\"\\/a\", \"smartName\":\"N\\u00e9\","
      "\"text\":\"l\\n\\\"q\\\" \\\\ \\t\\ud83d\\ude80 caf\xC3\xA9\"} } }\r\n",
      R"({"entries":{"/a":{"path":"/a","text":")" + longText + R"("},"/b":{"path":"/b","smartName":null,"text":"\u00e9"}}})",
      R"({"entries":{"/a":{"path":"/a","text":"one"},"/a":{"path":"/a","text":"two"}}})",
      R"({"entries":{"/a":{"path":"/a","text":"cut short)",
      R"({"entries":{"/a":{"path":"/a","text":"x"}}} trailing)",
      R"({"entries":{"/a":{"path":"/a","text":"x","other":1}}})",
      R"({"entries":{"/a":{"path":"/a","text":"\ud83d"}}})",
      "{\"entries\":{}}   \n\n   ",
      "\xEF\xBB",
      "",
  };
  std::mt19937 random(3);
  for (int round = 0; round < 60; ++round) {
    std::string text = files[2];
    // The literal has eight characters, and a remainder of 8 reaches its closing zero byte, so
    // some of the files get a NUL in them.
    text[random() % text.size()] = "\"\\{}:,u "[random() % 9];
    files.push_back(text);
  }
  for (const std::string& file : files) {
    // The reading of the whole string at once is the measure, for good and bad files alike; only
    // agreement is tested here, not what the result is.
    const auto whole = SearchIndexScanner::entries(file);
    // Each block size is combined with sources that hand over at most 1 byte, 7 bytes or
    // everything per call. The + 1 keeps the last limit above zero for the empty file.
    for (const std::size_t block : {1, 2, 3, 5, 17, 100, 1 << 20})
      for (const std::size_t most : {std::size_t{1}, std::size_t{7}, file.size() + 1}) {
        // The source moves this position forward through its reference, so it has to start at zero
        // for each combination.
        std::size_t at = 0;
        const SearchIndexScanner::Source source = [&](char* into, std::size_t room) -> std::optional<std::size_t> {
          // A source may give less than the room offered. Once the file is used up this comes to
          // 0, which marks the end; a missing value would mean a failure.
          const std::size_t n = std::min({room, most, file.size() - at});
          std::copy_n(file.data() + at, n, into);
          at += n;
          return n;
        };
        ASSERT_EQ(SearchIndexScanner::entries(source, block), whole) << block << "/" << most << ": " << file;
      }
  }
  // A source that fails ends the reading there.
  const std::string file = files[2];
  std::size_t at = 0;
  const SearchIndexScanner::Source failing = [&](char* into, std::size_t room) -> std::optional<std::size_t> {
    // The first 100 bytes arrive in steps of at most 10, then the source fails, far ahead of the
    // end of a file of more than 5000 bytes.
    if (at >= 100) return std::nullopt;
    const std::size_t n = std::min<std::size_t>(room, 10);
    std::copy_n(file.data() + at, n, into);
    at += n;
    return n;
  };
  // A failure gives no result at all, neither the entries read so far nor an empty index.
  EXPECT_EQ(SearchIndexScanner::entries(failing, 16), std::nullopt);
}

TEST(SearchIndexStore, FailedSaveKeepsOldFile) {
  TemporaryFolder folder;
  // A regular file stands where the store needs a folder, so the folder can't be made and save()
  // must report an error.
  writeFile(folder.path() / "blocker", "a file, not a folder");
  SearchIndexStore blocked(folder.path() / "blocker" / "SearchIndex.json");
  EXPECT_TRUE(blocked.save(CaptureSearchIndex{}));

  SearchIndexStore store(folder.path() / "SearchIndex.json");
  ASSERT_FALSE(store.save(CaptureSearchIndex{std::vector<SearchIndexEntry>{{"/a", "old", std::nullopt}}}));
  // With read and execute rights alone, files in the folder can be opened but none can be created
  // or renamed. The old file's own mode still lets its owner write, so the failure expected below
  // shows that save() needs to make a new file there and doesn't write over the old one.
  std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const bool writable = ::access(folder.path().c_str(), W_OK) == 0;  // root ignores modes
  // Where the folder is still writable, as for root, the save has to succeed; otherwise it has to
  // report an error.
  EXPECT_EQ(!writable, static_cast<bool>(store.save(CaptureSearchIndex{})));
  // Gives back the rights before anything else happens, so the folder can be cleared away
  // afterwards.
  std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
  // Where the save went through, the old entry has been replaced and there is nothing to compare.
  if (!writable) {
    EXPECT_EQ(store.load().entries().at("/a").text, "old");
  }
}

// A word the index lacks is looked for in every file name, eight bytes at a
// time: at each place in names of each length, in either case, beside
// letters beyond ASCII that fold into it or not.
TEST(CaptureSearchIndex, AWordTheIndexLacksIsFoundAnywhereInAFileName) {
  // With nothing indexed, any hit has to come from a file name.
  const CaptureSearchIndex none;
  // The lengths cover names shorter than eight bytes, exact multiples of eight and remainders
  // after them: 26 is three groups of eight and two more.
  for (std::size_t length = 1; length <= 26; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (const std::string& letter : {std::string("q"), std::string("Q"), std::string("\u00E9")}) {
        std::string name(length, 'x');
        // The accented letter takes two bytes, so such a name grows by one byte and shifts what
        // follows against the groups of eight.
        name.replace(at, 1, letter);
        SCOPED_TRACE(name);
        // A "q" also stands in the folder names and in one extension. Neither is searched, so
        // these must not produce a hit when the name itself has none.
        const std::vector<HistoryEntry> history = {capture("/dir.q/" + name + ".png"), capture("/q/" + name + ".q")};
        const bool holds = letter != "\u00E9";
        const auto hits = none.search("q", history);
        ASSERT_EQ(hits.size(), holds ? 2u : 0u);
        if (holds) {
          // At the start of the name the letter begins a word and earns 6; anywhere else it
          // follows an x and earns the 3 for a match inside a word.
          EXPECT_EQ(hits[0].score, at == 0 ? 6 : 3);
        }
        // Folded into the word: "é" is found as "e".
        EXPECT_EQ(none.search("e", history).size(), holds ? 0u : 2u);
      }
    }
  }
}

}  // namespace
}  // namespace pictrove
