/*
 * Scores captures by the query's words and builds random but repeatable captures to search. A
 * query and each capture's name and text pass through the same normalization, which leaves words
 * parted by single spaces, so finding a word or a phrase is a plain substring search. Scores add
 * up per word, and a capture lacking one of the words drops out. The excerpt is then cut from the
 * original text rather than the normalized one, through a table that maps folded bytes back to
 * characters. Nothing is cached between searches, while Corpus fills an index and a history side
 * by side from one seeded generator.
 */
#pragma once
// The plain search the index's search must answer as: it folds every
// entry's text at every query and scans it with substring searches. And a
// history over texts with every form folding has to meet.
#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Core/AI/CaptureSearchIndex.h"
#include "Core/AI/SearchHit.h"
#include "Core/AI/SearchIndexEntry.h"
#include "Core/Base/Unicode.h"
#include "Core/Base/Whitespace.h"
#include "Core/Base/Words.h"
#include "Core/History/HistoryEntry.h"

namespace pictrove::searchReference {

namespace reference {

// Unlike normalize(), this does no width folding and keeps spaces and punctuation, so a word that
// scored in the normalized text may still have no match in snippet().
inline std::string foldedCaseAndMarks(std::string_view text) {
  return Unicode::withoutDiacritics(Unicode::caseFolded(text));
}

// The first scalar decides for the whole cluster, so a letter followed by combining marks counts
// as a letter.
inline bool isLetterOrNumber(std::string_view character) {
  std::u32string scalars = Unicode::toUtf32(character);
  if (scalars.empty()) return false;
  return Unicode::isAlphabetic(scalars.front()) || Unicode::hasNumericType(scalars.front());
}

inline std::vector<std::string> splitAtSpaces(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    // Leading, trailing and repeated spaces give no empty words: " a  b" yields "a" and "b".
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// Gives atStart if some occurrence begins a word, inside if it is found only within words, and 0
// if absent. For "crash" in "recrash crash", the match at 2 follows an "e", but the one at 8
// follows a space, so atStart is returned.
inline int wordScore(const std::string& text, const std::string& word, int atStart, int inside) {
  std::size_t position = text.find(word);
  if (position == std::string::npos) return 0;
  while (position != std::string::npos) {
    if (position == 0 || text[position - 1] == ' ') return atStart;
    // Skipping a whole word's length can't miss a word start: the sought word holds no space, so
    // an occurrence after a space can't overlap the one before it.
    position = text.find(word, position + word.size());
  }
  return inside;
}

// Each cluster that is no letter or number becomes a space, and splitting and joining then
// collapses the runs: "Invoice #2024-117" becomes "invoice 2024 117".
inline std::string normalize(std::string_view text) {
  std::string folded = Unicode::withoutDiacritics(Unicode::caseFolded(Unicode::widthFolded(text)));
  std::string spaced;
  for (std::string_view character : Unicode::graphemes(folded)) spaced += isLetterOrNumber(character) ? character : " ";
  return Words::joined(splitAtSpaces(spaced));
}

// Expects words already normalized. They are tried in the order given, so the first word with a
// usable match sets the window even if a later one stands earlier in the text.
inline std::optional<std::string> snippet(const std::vector<std::string>& words, std::string_view text) {
  std::vector<std::string> pieces;
  for (auto& line : Whitespace::lines(text))
    if (!line.empty()) pieces.push_back(std::move(line));
  const std::string flat = Words::joined(pieces);
  const std::vector<std::string_view> characters = Unicode::graphemes(flat);
  std::string folded;
  // Offset in the folded text where each character's folding begins. Characters are folded one at
  // a time to keep this table in step with them.
  std::vector<std::size_t> starts;
  for (std::string_view character : characters) {
    starts.push_back(folded.size());
    folded += foldedCaseAndMarks(character);
  }
  // A closing entry, so that a match reaching the end of the folded text still finds an offset
  // past its last byte.
  starts.push_back(folded.size());
  for (const std::string& word : words) {
    if (word.empty()) continue;
    for (std::size_t position = folded.find(word); position != std::string::npos;
         position = folded.find(word, position + 1)) {
      auto first = std::lower_bound(starts.begin(), starts.end() - 1, position);
      // A match must begin where a character does. "Straße" folds to "strasse" with ß at 4 and e
      // at 6, so "se" at 5 is passed over and the search resumes one byte on.
      if (first == starts.end() - 1 || *first != position) continue;
      const std::size_t begin = static_cast<std::size_t>(first - starts.begin());
      // The first character starting after the match's last byte is the exclusive end. A match
      // ending inside a folding takes in the whole character: "gros" in "Große" ends at index 4,
      // after the ß.
      auto last = std::upper_bound(starts.begin(), starts.end(), position + word.size() - 1);
      const std::size_t end = static_cast<std::size_t>(last - starts.begin());
      // Counted in characters, not bytes. The comparison keeps the unsigned subtraction from
      // wrapping when fewer than 30 come before the match.
      const std::size_t windowBegin = begin > 30 ? begin - 30 : 0;
      const std::size_t windowEnd = std::min(characters.size(), end + 50);
      std::string window;
      for (std::size_t i = windowBegin; i < windowEnd; ++i) window += characters[i];
      // Trimmed before the ellipses go on, so no space stands between them and the text.
      std::string result = Whitespace::trimmedSpaces(window);
      if (windowBegin > 0) result = "\u2026" + result;
      if (windowEnd < characters.size()) result += "\u2026";
      return result;
    }
  }
  return std::nullopt;
}

inline std::vector<SearchHit> search(const std::map<std::string, SearchIndexEntry>& entries, std::string_view query,
                              const std::vector<HistoryEntry>& history) {
  const std::vector<std::string> words = splitAtSpaces(normalize(query));
  std::vector<SearchHit> hits;
  // A query without letters or numbers, such as "!!!", lists the whole history in its own order,
  // unsorted.
  if (words.empty()) {
    for (const auto& item : history) hits.push_back(SearchHit{item, 0, std::nullopt});
    return hits;
  }
  const std::string phrase = Words::joined(words);
  for (const auto& item : history) {
    auto found = entries.find(item.path);
    const SearchIndexEntry* indexed = found == entries.end() ? nullptr : &found->second;
    // The space keeps the file name's last word from running into the smart name. A capture that
    // isn't indexed is still searched by its file name.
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
    // The phrase bonus counts once, with the name going before the text. "kubernetes crash"
    // against an unindexed "kubernetes-crash_log 7.jpg" scores 6 + 6 + 6 = 18.
    if (words.size() >= 2) {
      if (name.find(phrase) != std::string::npos) {
        score += 6;
      } else if (text.find(phrase) != std::string::npos) {
        score += 3;
      }
    }
    std::optional<std::string> excerpt;
    // A word found here also proves that indexed isn't null, since text is empty without an entry.
    if (std::any_of(words.begin(), words.end(), [&](const auto& w) { return text.find(w) != std::string::npos; }))
      excerpt = snippet(words, indexed->text);
    hits.push_back(SearchHit{item, score, std::move(excerpt)});
  }
  // Newer captures come first among equal scores; the stable sort leaves those with equal dates in
  // history order.
  std::stable_sort(hits.begin(), hits.end(), [](const SearchHit& a, const SearchHit& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.entry.date > b.entry.date;
  });
  return hits;
}

}  // namespace reference

inline HistoryEntry capturedEntry(std::string path, double date) {
  HistoryEntry entry;
  // Ids are drawn outside the corpus seed, so two corpora of one seed still differ in them.
  entry.id = Uuid::random();
  entry.path = std::move(path);
  entry.date = Date{date};
  return entry;
}

// Texts a screen shows, with the forms folding has to meet: accents,
// full-width letters, capitals, German sharp s, ligatures, combining marks,
// CJK, numbers of other scripts, emoji, and line breaks of every kind.
inline const std::vector<std::string> corpusTexts = {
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

inline const std::vector<std::string> corpusNames = {
    "Kubernetes crash report", "", "Caf\u00E9 menu", "Invoice \uFF12\uFF10\uFF12\uFF14", "error dialog",
};

// Besides whole words, these hold fragments from inside words, phrases in reverse order, words
// missing from the corpus, and queries that normalize to nothing.
inline const std::vector<std::string> corpusQueries = {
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

inline const std::vector<std::string> corpusFiles = {
    "Screenshot 2024-05-01 at 10.00.00", "kubernetes-crash_log", "\u00C9cran", "Invoice_2024", "shot 1",
    "error dialog", "caf\u00E9", "\uFF33\uFF28\uFF2F\uFF34",
};

// A history of captures over the corpus; some share a date, some are not indexed.
struct Corpus {
  CaptureSearchIndex index;
  std::vector<HistoryEntry> history;

  explicit Corpus(unsigned seed, std::size_t count) {
    std::mt19937 random(seed);
    // Draws share one generator, so adding or removing one changes the captures that follow.
    auto pick = [&](const auto& list) { return list[random() % list.size()]; };
    for (std::size_t i = 0; i < count; ++i) {
      // The running number keeps paths distinct, so no capture replaces another's index entry.
      const std::string path =
          "/home/jo/Pictures/" + pick(corpusFiles) + " " + std::to_string(i) + (i % 3 == 0 ? ".png" : ".jpg");
      history.push_back(capturedEntry(path, static_cast<double>(random() % 8)));
      // Some the index doesn't hold have words in their names that no
      // indexed capture has.
      if (i % 25 == 24) history.back().path = "/home/jo/Pictures/Quokka photo " + std::to_string(i) + ".png";
      if (i % 25 == 19) history.back().path = "/home/jo/Pictures/\u00C9cureuil " + std::to_string(i) + ".png";
      // Leaves one in five out of the index. The renamed captures above, at 19 and 24 in each 25,
      // fall among these, so their new paths never need an entry.
      if (i % 5 == 4) continue;
      std::string text = pick(corpusTexts) + (random() % 2 ? "\n" + pick(corpusTexts) : std::string());
      std::optional<std::string> name;
      if (random() % 2) name = pick(corpusNames);
      index.update(SearchIndexEntry::make(path, text, name));
    }
  }
};

}  // namespace pictrove::searchReference
