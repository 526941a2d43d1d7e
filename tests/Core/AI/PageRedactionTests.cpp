// What the picture hides of a page and what the text hides are made from one
// set of findings: on random pages of lines, joins, splits, combining marks
// and joiners, every character the picture covers is hidden in the text and
// every character the text hides is covered in the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "Core/AI/PageRedaction.h"
#include "Core/AI/TextRegionMapping.h"
#include "Core/Base/Unicode.h"

namespace pictrove {
namespace {

// A token placed on a line: its characters there, and whether it is a secret
// (those characters must be hidden) or harmless.
struct Placed {
  std::size_t line = 0;  // among the lines read
  CharacterRange range;
  std::string text;
  bool secret = false;
  std::string tell;  // for a secret, what must not show in the text
  std::size_t row = 0;
};

struct Page {
  Size size;  // wide and tall enough for every line
  RecognizedText read;
  std::vector<Rect> alsoHidden;  // places hidden for another reason (a face, text that couldn't be read)
  std::vector<Placed> tokens;
  std::vector<bool> rowHasSecret;
  double scale = 1;
};

class PageMaker {
 public:
  explicit PageMaker(unsigned seed) : random_(seed) {}

  Page make() {
    Page page;
    page.scale = pick(2) == 0 ? 1.0 : 2.0;
    const std::size_t rows = 1 + pick(7);
    double top = 10;
    for (std::size_t row = 0; row < rows; ++row) {
      const double height = 10 + static_cast<double>(pick(21));
      const double cell = height * 0.55;
      double left = 5 + static_cast<double>(pick(40));
      bool secret = false;
      const std::size_t pieces = 1 + pick(3);
      for (std::size_t p = 0; p < pieces; ++p) {
        RecognizedText::Line line;
        const std::size_t index = page.read.lines.size();
        std::size_t at = 0;
        // Some lines start with a mark that joins the space before them in the page's text.
        if (pick(3) == 0) add(line, page, index, at, row, harmless(pick(2) == 0 ? "\xCC\x81" : "\xE2\x80\x8D"), false);
        const std::size_t words = 1 + pick(5);
        for (std::size_t w = 0; w < words; ++w) {
          if (at > 0) {
            line.text += ' ';
            ++at;
          }
          if (pick(3) == 0) {
            secretToken(line, page, index, at, row);
            secret = true;
          } else {
            add(line, page, index, at, row, harmless(""), false);
          }
        }
        const std::size_t n = Unicode::graphemeCount(line.text);
        const bool boxed = pick(4) != 0;
        const std::vector<std::string_view> characters = Unicode::graphemes(line.text);
        for (std::size_t c = 0; c < n && boxed; ++c) {
          if (characters[c] == " ") {
            line.characterBoxes.emplace_back();
            continue;
          }
          line.characterBoxes.push_back(Rect(left + static_cast<double>(c) * cell, top, cell * 0.9, height));
        }
        line.box = Rect(left, top, static_cast<double>(n) * cell, height);
        page.read.lines.push_back(std::move(line));
        left += static_cast<double>(n) * cell + cell * static_cast<double>(1 + pick(8));
      }
      page.rowHasSecret.push_back(secret);
      top += height * (1.4 + static_cast<double>(pick(10)) / 10);
    }
    // Boxes in the page's normalised terms, origin bottom left.
    double width = 0;
    for (const auto& line : page.read.lines) width = std::max(width, line.box.maxX());
    page.size = {width + 10, top + 10};
    for (std::size_t n = pick(3); n > 0; --n) {
      const double x = static_cast<double>(pick(static_cast<std::size_t>(width))), y = static_cast<double>(pick(static_cast<std::size_t>(top)));
      page.alsoHidden.push_back(Rect(x, y, 20 + static_cast<double>(pick(300)), 10 + static_cast<double>(pick(60))));
    }
    auto normalised = [&](const Rect& r) {
      return Rect(r.minX() / page.size.width, 1 - r.maxY() / page.size.height, r.width() / page.size.width,
                  r.height() / page.size.height);
    };
    for (auto& line : page.read.lines) {
      line.box = normalised(line.box);
      for (auto& box : line.characterBoxes)
        if (box) box = normalised(*box);
    }
    // Read in any order.
    std::vector<std::size_t> order(page.read.lines.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random_);
    std::vector<RecognizedText::Line> shuffled;
    std::vector<std::size_t> moved(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
      shuffled.push_back(page.read.lines[order[k]]);
      moved[order[k]] = k;
    }
    page.read.lines = std::move(shuffled);
    for (auto& token : page.tokens) token.line = moved[token.line];
    return page;
  }

 private:
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

  std::string randomOf(std::string_view alphabet, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += alphabet[pick(alphabet.size())];
    return out;
  }

  // A word of small letters that is no key, unique on the page, perhaps with
  // a combining accent or an emoji of joined people after it.
  std::string harmless(std::string_view start) {
    static const char* const words[] = {"build", "river", "stone", "green", "table", "lamp", "cloud", "paper"};
    std::string word = std::string(start) + words[pick(8)];
    for (std::size_t n = ++count_, k = 0; k < 3; n /= 20, ++k) word += static_cast<char>('a' + n % 20);
    if (pick(4) == 0) word += "e\xCC\x81";
    if (pick(5) == 0) word += "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB";
    return word;
  }

  void add(RecognizedText::Line& line, Page& page, std::size_t index, std::size_t& at, std::size_t row,
           const std::string& text, bool secret, CharacterRange hidden = {}, std::string tell = {}) {
    const std::size_t n = Unicode::graphemeCount(text);
    line.text += text;
    page.tokens.push_back({index, secret ? CharacterRange{at + hidden.lowerBound, at + hidden.upperBound}
                                         : CharacterRange{at, at + n},
                           text, secret, std::move(tell), row});
    at += n;
  }

  void secretToken(RecognizedText::Line& line, Page& page, std::size_t index, std::size_t& at, std::size_t row) {
    static constexpr std::string_view mixed = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    static constexpr std::string_view capitals = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    const std::string tail = randomOf(mixed, 4) + std::to_string(count_++) + "Q7";
    switch (pick(5)) {
      case 0: {
        // Punctuation run on to a key is hidden with it in the picture, and so in the text.
        const std::string t = "ghp_" + randomOf(mixed, 30) + tail + (pick(2) == 0 ? ")," : "");
        add(line, page, index, at, row, t, true, {0, Unicode::graphemeCount(t)}, tail);
        break;
      }
      case 1: {
        const std::string t = "AKIA" + randomOf(capitals, 16);
        add(line, page, index, at, row, t, true, {0, 20}, t.substr(4));
        break;
      }
      case 2: {
        const std::string name = "m" + tail.substr(0, 4);
        const std::string t = name + "@example.com";
        add(line, page, index, at, row, t, true, {0, Unicode::graphemeCount(t)}, name + "@");
        break;
      }
      case 3: {
        const std::string password = randomOf(mixed, 8) + tail;
        const std::string t = "postgres://app:" + password + "@db.internal/main";
        add(line, page, index, at, row, t, true, {11, 15 + Unicode::graphemeCount(password)}, password);
        break;
      }
      default: {
        const std::string t = "sk-proj-" + randomOf(mixed, 24) + tail;
        add(line, page, index, at, row, t, true, {0, Unicode::graphemeCount(t)}, tail);
        break;
      }
    }
  }

  std::mt19937 random_;
  std::size_t count_ = 0;
};

// Whether `word` stands in `text` as a word of its own.
bool shows(const std::string& text, const std::string& word) {
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    if ((at == 0 || text[at - 1] == ' ' || text[at - 1] == '\n') &&
        (end == text.size() || text[end] == ' ' || text[end] == '\n'))
      return true;
  }
  return false;
}

bool hiddenAt(const std::vector<CharacterRange>& hidden, std::size_t c) {
  return std::any_of(hidden.begin(), hidden.end(),
                     [&](const CharacterRange& r) { return r.lowerBound <= c && c < r.upperBound; });
}

TEST(PageRedaction, ThePictureAndTheTextHideTheSameCharacters) {
  for (unsigned seed = 1; seed <= 400; ++seed) {
    PageMaker maker(seed);
    const Page page = maker.make();
    const PageRedaction redaction = PageRedaction::of(page.read, page.size, page.scale, page.alsoHidden);
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + redaction.findings.text);
    std::vector<std::size_t> where(redaction.order.size());
    for (std::size_t i = 0; i < redaction.order.size(); ++i) where[redaction.order[i]] = i;

    // Character by character: covered in the picture exactly when hidden in the text.
    for (std::size_t l = 0; l < page.read.lines.size(); ++l) {
      const auto& line = page.read.lines[l];
      const auto characters = Unicode::graphemes(line.text);
      for (std::size_t c = 0; c < characters.size(); ++c) {
        if (Unicode::trimmed(characters[c]).empty()) continue;
        const Rect box = c < line.characterBoxes.size() && line.characterBoxes[c]
                             ? *line.characterBoxes[c]
                             : TextRegionMapping::slice(line.box, line.text, {c, c + 1});
        const Point middle = TextRegionMapping::pixelRect(box, page.size).center();
        const bool covered = std::any_of(redaction.areas.begin(), redaction.areas.end(),
                                         [&](const Rect& a) { return a.contains(middle); });
        if (covered != hiddenAt(redaction.hidden[where[l]], c)) {
          printf("mid %.1f %.1f box %f %f %f %f linebox %f %f %f %f n=%zu boxes=%zu\n", middle.x, middle.y, box.minX(), box.minY(), box.width(), box.height(), line.box.minX(), line.box.minY(), line.box.width(), line.box.height(), characters.size(), line.characterBoxes.size());
          for (auto& a : redaction.areas) printf("area %.1f %.1f %.1f %.1f\n", a.minX(), a.minY(), a.width(), a.height());
          for (auto& r : redaction.regions) printf("region %.1f %.1f %.1f %.1f\n", r.rect.minX(), r.rect.minY(), r.rect.width(), r.rect.height());
        }
        ASSERT_EQ(covered, hiddenAt(redaction.hidden[where[l]], c)) << "line " << line.text << " character " << c;
      }
    }
    for (const auto& token : page.tokens) {
      const auto& hidden = redaction.hidden[where[token.line]];
      bool all = true, none = true;
      for (std::size_t c = token.range.lowerBound; c < token.range.upperBound; ++c) {
        const bool h = hiddenAt(hidden, c);
        all = all && h;
        none = none && !h;
      }
      if (token.secret) {
        EXPECT_TRUE(all) << token.text;
        EXPECT_EQ(redaction.text.find(token.tell), std::string::npos) << token.text;
        if (token.text.ends_with("),")) EXPECT_EQ(redaction.text.find(token.tell + "),"), std::string::npos);
      } else {
        if (none) EXPECT_TRUE(shows(redaction.text, token.text)) << token.text;
        if (all) EXPECT_FALSE(shows(redaction.text, token.text)) << token.text;
        // A row without secrets keeps every word the other places leave alone.
        if (!page.rowHasSecret[token.row] && page.alsoHidden.empty()) EXPECT_TRUE(none) << token.text;
      }
    }
    // Every line break but those inside a finding (a key that wrapped) stays.
    const std::string& read = redaction.findings.text;
    auto breaks = std::count(read.begin(), read.end(), '\n');
    for (const auto& [from, to] : redaction.findings.matchBytes)
      breaks -= std::count(read.begin() + static_cast<std::ptrdiff_t>(from), read.begin() + static_cast<std::ptrdiff_t>(to), '\n');
    EXPECT_EQ(std::count(redaction.text.begin(), redaction.text.end(), '\n'), breaks);
  }
}

// A line that starts with a combining mark, joined to the one before it on
// its row: in the page's text the space and the mark are one character, and
// the lines after it keep their own characters.
TEST(PageRedaction, FindingsStayOnTheirCharactersAfterAJoinedMark) {
  const std::string key = "ghp_R8xK2mQ9vL4tZ7nB1cW5yH3jF6dS0aP2eG8k";
  for (const char* mark : {"\xCC\x81", "\xE2\x80\x8D"}) {
    RecognizedPage page;
    page.lines = {{"note", Rect(0, 0.8, 0.2, 0.1)},
                  {std::string(mark) + "x ok", Rect(0.3, 0.8, 0.2, 0.1)},
                  {"then " + key + " done", Rect(0, 0.6, 0.9, 0.1)}};
    const PageFindings found = PageFindings::of(page);
    ASSERT_EQ(found.pieces.size(), 1u) << found.text;
    EXPECT_EQ(found.pieces[0], (PageFindings::Piece{2, {5, 5 + key.size()}, 0}));

    RecognizedText read;
    for (const auto& line : page.lines) read.lines.push_back({line.text, line.box, {}});
    const PageRedaction redaction = PageRedaction::of(read, {1000, 500}, 1);
    EXPECT_EQ(redaction.text, "note " + std::string(mark) + "x ok\nthen [hidden] done");
  }
}

// A key the reader split over two lines of one row and a key block over
// three rows are one run of the text each; findings apart stay apart.
TEST(PageRedaction, RunsGoOnOverJoinsOnlyWhereAFindingDoes) {
  RecognizedText read;
  read.lines = {{"export API_KEY=sk-proj-4f9Kx2", Rect(0, 0.9, 0.45, 0.05), {}},
                {"LmQ8vTwZr3NbY6pHs1dJc", Rect(0.5, 0.9, 0.3, 0.05), {}},
                {"-----BEGIN PRIVATE KEY-----", Rect(0, 0.7, 0.4, 0.05), {}},
                {"MIIEvQIBADANBgkqhkiG9w0BAQEFAASC", Rect(0, 0.6, 0.4, 0.05), {}},
                {"q9Xr2w==", Rect(0, 0.5, 0.1, 0.05), {}},
                {"-----END PRIVATE KEY-----", Rect(0, 0.4, 0.4, 0.05), {}},
                {"mail a@b.co and c@d.io", Rect(0, 0.2, 0.4, 0.05), {}}};
  const PageRedaction redaction = PageRedaction::of(read, {1000, 1000}, 1);
  EXPECT_EQ(redaction.text,
            "export API_KEY=[hidden]\n-----BEGIN PRIVATE KEY-----\n[hidden]\n-----END PRIVATE KEY-----\n"
            "mail [hidden] and [hidden]");
  EXPECT_EQ(redaction.count(), 4u);
}

}  // namespace
}  // namespace pictrove
