#include "Core/Actions/ActionSearch.h"

#include <algorithm>
#include <limits>

#include "Core/Base/Unicode.h"

namespace pictrove::ActionSearch {

namespace {

// User-perceived characters, composed so that canonically equivalent
// characters compare equal.
std::vector<std::string> charactersOf(std::string_view text) {
  std::string composed = Unicode::nfc(text);
  std::vector<std::string> out;
  for (std::string_view c : Unicode::graphemes(composed)) out.emplace_back(c);
  return out;
}

constexpr double impossible = -std::numeric_limits<double>::infinity();
constexpr std::size_t recentsCounted = 8;

bool isLetterOrNumber(std::string_view character) {
  std::u32string points = Unicode::toUtf32(character);
  if (points.empty()) return false;
  char32_t c = points.front();
  return Unicode::isLetter(c) || (Unicode::isAlphanumeric(c) && !Unicode::isMark(c));
}

using Characters = std::vector<std::string>;

// A folded text split once into characters and whole words.
struct Text {
  Characters characters;
  std::vector<std::string> words;  // split at everything that is not a letter or number

  explicit Text(std::string_view folded) : characters(charactersOf(folded)) {
    std::string current;
    for (const std::string& c : characters) {
      if (isLetterOrNumber(c)) {
        current += c;
      } else if (!current.empty()) {
        words.push_back(std::move(current));
        current.clear();
      }
    }
    if (!current.empty()) words.push_back(std::move(current));
  }

  bool hasWholeWord(const std::string& word) const { return std::find(words.begin(), words.end(), word) != words.end(); }
};

std::optional<double> bestPlacement(const Characters& p, const Characters& t) {
  if (p.empty() || t.size() < p.size()) return std::nullopt;

  const std::size_t n = t.size();
  std::vector<bool> start(n);
  std::vector<double> weight(n);
  std::vector<int> before(n + 1, 0);  // word starts among positions 0 .. k-1
  for (std::size_t k = 0; k < n; ++k) {
    start[k] = k == 0 || !isLetterOrNumber(t[k - 1]);
    weight[k] = start[k] ? 7 : 1;
    before[k + 1] = before[k] + (start[k] ? 1 : 0);
  }

  std::vector<double> row(n, impossible);
  for (std::size_t k = 0; k < n; ++k)
    if (t[k] == p[0]) row[k] = weight[k] + (k == 0 ? 4 : 0) - 0.05 * double(k) - 0.5 * before[k];

  for (std::size_t j = 1; j < p.size(); ++j) {
    std::vector<double> next(n, impossible);
    for (std::size_t k = j; k < n; ++k) {
      if (t[k] != p[j]) continue;
      double best = impossible;
      if (row[k - 1] != impossible) best = row[k - 1] + 5;
      // A gap costs 1 and 0.5 for every word start it skips (positions l+1 .. k-1).
      for (std::size_t l = 0; l + 1 < k; ++l)
        if (row[l] != impossible) best = std::max(best, row[l] - 1 - 0.5 * (before[k] - before[l + 1]));
      if (best != impossible) next[k] = best + weight[k];
    }
    row = std::move(next);
  }
  double best = *std::max_element(row.begin(), row.end());
  if (best == impossible) return std::nullopt;
  return best;
}

}  // namespace

std::string folded(std::string_view text) {
  return Unicode::trimmedBlanks(Unicode::withoutDiacritics(Unicode::caseFolded(Unicode::widthFolded(text))));
}

std::vector<std::string> queryWords(std::string_view query) {
  std::string text = folded(query);
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

std::optional<double> match(std::string_view word, std::string_view text) {
  return bestPlacement(charactersOf(word), charactersOf(text));
}

std::optional<double> score(const std::vector<std::string>& words, std::string_view title,
                            const std::vector<std::string>& keywords) {
  const Text foldedTitle(folded(title));
  std::vector<Text> foldedKeywords;
  foldedKeywords.reserve(keywords.size());
  for (const auto& keyword : keywords) foldedKeywords.emplace_back(folded(keyword));

  double total = 0;
  for (const std::string& word : words) {
    const Characters p = charactersOf(word);
    const std::string composed = Unicode::nfc(word);
    std::optional<double> best = bestPlacement(p, foldedTitle.characters);
    for (const Text& keyword : foldedKeywords) {
      auto m = bestPlacement(p, keyword.characters);
      if (!m) continue;
      double h = keyword.hasWholeWord(composed) ? *m + 2 : *m * 0.6;
      best = best ? std::max(*best, h) : h;
    }
    if (!best) return std::nullopt;
    // A word the title itself holds counts above one only a keyword holds,
    // however far into the title it stands: "claude" finds the row named
    // after Claude Code before the rows that only list it among their words.
    if (foldedTitle.hasWholeWord(composed)) *best += 3;
    total += *best;
  }
  return total - 0.02 * double(Unicode::graphemeCount(title));
}

std::optional<double> score(std::string_view query, std::string_view title, const std::vector<std::string>& keywords) {
  auto words = queryWords(query);
  if (words.empty()) return 0.0;
  return score(words, title, keywords);
}

namespace {

// How closely the query's words, as typed in order, are the title: 2 when
// they are all of it, 1 when they begin it, else 0. The score alone can rank
// an exact title below a row whose keywords hold its words.
int titleTier(const Characters& phrase, std::string_view title) {
  if (phrase.empty()) return 0;
  const Characters t = charactersOf(folded(title));
  if (t.size() < phrase.size() || !std::equal(phrase.begin(), phrase.end(), t.begin())) return 0;
  return t.size() == phrase.size() ? 2 : 1;
}

}  // namespace

std::vector<PaletteItem> rank(const std::vector<PaletteItem>& items, std::string_view query,
                              const std::vector<std::string>& recents) {
  const auto words = queryWords(query);
  std::string joined;
  for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + word;
  const Characters phrase = charactersOf(joined);
  struct Ranked {
    const PaletteItem* item;
    double total;
    int tier;
  };
  std::vector<Ranked> kept;
  kept.reserve(items.size());
  for (const PaletteItem& item : items) {
    const std::string id = item.id();
    double bonus = 0;
    for (std::size_t j = 0; j < recents.size() && j < recentsCounted; ++j)
      if (recents[j] == id) {
        bonus = double(recentsCounted - j) * 0.375;
        break;
      }
    if (words.empty()) {
      kept.push_back({&item, bonus, 0});
      continue;
    }
    if (auto s = score(words, item.title, item.keywords))
      kept.push_back({&item, bonus + *s, titleTier(phrase, item.title)});
  }
  // The row whose name was typed comes first even when it can't run here:
  // Return then answers for it (why not, or the setting that turns it on)
  // instead of running another row that happens to score higher.
  std::stable_sort(kept.begin(), kept.end(), [](const Ranked& a, const Ranked& b) {
    if (a.tier != b.tier) return a.tier > b.tier;
    bool aEnabled = a.item->availability.isEnabled();
    bool bEnabled = b.item->availability.isEnabled();
    if (aEnabled != bEnabled) return aEnabled;
    return a.total > b.total;
  });
  std::vector<PaletteItem> out;
  out.reserve(kept.size());
  for (const Ranked& r : kept) out.push_back(*r.item);
  return out;
}

}  // namespace pictrove::ActionSearch
