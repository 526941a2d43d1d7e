#include <gtest/gtest.h>

#include "Core/Actions/ActionCatalog.h"
#include "Core/Actions/ActionSearch.h"

namespace pictrove {
namespace {

constexpr double tolerance = 1e-9;

TEST(ActionSearch, MatchWeighsWordStartsAdjacencyAndGaps) {
  struct Case { const char* word; const char* text; std::optional<double> expected; };
  const Case cases[] = {
      {"cap", "capture area", 23},
      {"area", "capture area", 24.1},
      {"a", "capture area", 6.1},  // the start of "area", not the second letter of "capture"
      {"cr", "capture area", 11},  // the "r" of "capture"; the one of "area" skips a word start
      {"ca", "c-a", 11 - 1 + 7},      // a gap to the next word start
      {"aa", "aa", 11 + 5 + 1},
      {"ce", "capture", 11 - 1 + 1},
      {"x", "capture area", std::nullopt},
      {"ac", "capture", std::nullopt},  // letters out of order
      {"captures", "capture", std::nullopt},
      {"", "capture", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = ActionSearch::match(c.word, c.text);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.word << " in " << c.text;
    if (got) {
      EXPECT_NEAR(*got, *c.expected, tolerance) << c.word << " in " << c.text;
    }
  }
}

TEST(ActionSearch, ScoresTitleAndKeywords) {
  const std::string title = "Capture Area";
  const std::vector<std::string> keywords{"screenshot", "region", "selection", "snip"};
  struct Case { const char* query; std::optional<double> expected; };
  const Case cases[] = {
      {"cap", 22.76},
      {"area", 26.86},          // a whole word of the title
      {"snip", 30.76},          // a whole keyword
      {"shot", 13.56},          // inside a keyword
      {"region", 11 + 5 * 6 + 2 - 0.24},  // only a keyword; no "g" in the title
      {"cap area", 22.76 + 26.86 + 0.24},
      {"area cap", 22.76 + 26.86 + 0.24},
      {"cap cap", 2 * 23 - 0.24},
      {"", 0},
      {"   ", 0},
      {"cap zzz", std::nullopt},
      {"captureareaxx", std::nullopt},  // longer than the title and every keyword
  };
  for (const auto& c : cases) {
    auto got = ActionSearch::score(c.query, title, keywords);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.query;
    if (got) {
      EXPECT_NEAR(*got, *c.expected, tolerance) << c.query;
    }
  }
  auto noWords = ActionSearch::score(std::vector<std::string>{}, title, keywords);
  ASSERT_TRUE(noWords);
  EXPECT_NEAR(*noWords, -0.24, tolerance);
}

TEST(ActionSearch, FoldsCaseDiacriticsAndWidth) {
  const std::vector<std::string> keywords{"screenshot"};
  auto plain = ActionSearch::score("capture", "Capture Area", keywords);
  ASSERT_TRUE(plain);
  for (const char* query : {"CAPTURE", "Capture", "cäpture", "capt\u00FAre", "ca\u0301pture", "ｃａｐｔｕｒｅ",
                            "ＣＡＰＴＵＲＥ", "\t capture  "}) {
    auto got = ActionSearch::score(query, "Capture Area", keywords);
    ASSERT_TRUE(got) << query;
    EXPECT_NEAR(*got, *plain, tolerance) << query;
  }
  // Folded titles and keywords too; the ideographic space separates words.
  EXPECT_EQ(ActionSearch::queryWords("ＣＡＰ\u3000Área  x"), (std::vector<std::string>{"cap", "area", "x"}));
  auto accented = ActionSearch::score("resume", "Résumé Recording", {});
  ASSERT_TRUE(accented);
  EXPECT_NEAR(*accented, *ActionSearch::score("resume", "Resume Recording", {}), tolerance);
  EXPECT_EQ(ActionSearch::queryWords(" \t "), std::vector<std::string>{});
}

PaletteItem item(const ActionID& id, ActionAvailability availability = ActionAvailability::enabled()) {
  const AppAction& row = *ActionCatalog::action(id);
  return {row, row.title, row.keywords, std::nullopt, std::move(availability)};
}

std::vector<std::string> ids(const std::vector<PaletteItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.id());
  return out;
}

TEST(ActionSearch, RanksEnabledFirstThenByScoreWithRecentsBreakingTies) {
  const auto noCapture = ActionAvailability::disabled("There is no capture yet.");
  const std::vector<PaletteItem> rows{
      item(ActionID::captureArea),     item(ActionID::captureWindow), item(ActionID::captureFullScreen),
      item(ActionID::captureSameArea), item(ActionID::copy, noCapture), item(ActionID::pin),
      item(ActionID::pickColor),       item(ActionID::pixelRuler),    item(ActionID::captureAreaIn3),
      item(ActionID::captureAreaIn5),
  };
  using Ids = std::vector<std::string>;
  struct Case { const char* query; Ids recents; Ids expected; };
  const Case cases[] = {
      // Empty query: enabled rows, recents newest first, then input order; disabled rows last.
      {"", {}, {"captureArea", "captureWindow", "captureFullScreen", "captureSameArea", "pin", "pickColor",
                "pixelRuler", "captureAreaIn3", "captureAreaIn5", "copy"}},
      {"  ", {"copy", "pin", "gone", "captureWindow"},
       {"pin", "captureWindow", "captureArea", "captureFullScreen", "captureSameArea", "pickColor", "pixelRuler",
        "captureAreaIn3", "captureAreaIn5", "copy"}},
      // Prefix: shorter titles first; equal totals keep input order.
      {"cap", {}, {"captureArea", "captureWindow", "captureFullScreen", "captureSameArea", "captureAreaIn3",
                   "captureAreaIn5"}},
      // A recent row rises; a tie is broken by the bonus.
      {"cap", {"captureAreaIn5"}, {"captureAreaIn5", "captureArea", "captureWindow", "captureFullScreen",
                                   "captureSameArea", "captureAreaIn3"}},
      {"cap", {"captureSameArea", "captureAreaIn5"}, {"captureSameArea", "captureAreaIn5", "captureArea",
                                                      "captureWindow", "captureFullScreen", "captureAreaIn3"}},
      // Word starts beat letters inside words.
      {"pc", {}, {"pickColor", "pin", "pixelRuler", "captureFullScreen", "captureAreaIn3", "captureAreaIn5"}},
      // Initials of the title.
      {"cfs", {}, {"captureFullScreen"}},
      // A keyword alone keeps the row.
      {"eyedropper", {}, {"pickColor"}},
      // Each word must match; recents do not save a row that does not.
      {"capture zzz", {"captureArea"}, {}},
      {"zzz", {"captureArea"}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ids(ActionSearch::rank(rows, c.query, c.recents)), c.expected) << c.query;

  // A disabled row with the better match still comes after an enabled one,
  // unless the query begins its title.
  const std::vector<PaletteItem> pair{item(ActionID::copy, noCapture), item(ActionID::captureWindow)};
  EXPECT_GT(*ActionSearch::score("cp", "Copy", {}), *ActionSearch::score("cp", "Capture Window", {}));
  EXPECT_EQ(ids(ActionSearch::rank(pair, "cp", {"copy"})), (Ids{"captureWindow", "copy"}));
  EXPECT_EQ(ids(ActionSearch::rank(pair, "co", {})), (Ids{"copy", "captureWindow"}));
}

// Among every row of the catalogue, a query that is a row's whole title, or
// begins it, puts that row first, above rows whose keywords score higher and
// above recent rows, and so does one that can't run here: Return answers for
// the row that was typed, never for another that happens to be enabled.
TEST(ActionSearch, AnExactTitleOrTheStartOfOneComesFirst) {
  std::vector<PaletteItem> rows;
  for (const AppAction& row : ActionCatalog::all()) rows.push_back(item(row.id));
  using Ids = std::vector<std::string>;
  struct Case { const char* query; Ids recents; Ids first; };
  const Case cases[] = {
      {"Keyboard Shortcuts", {}, {"keyboardShortcuts"}},
      {"keyboard  shortcuts ", {}, {"keyboardShortcuts"}},
      {"KEYBOARD SHORT", {}, {"keyboardShortcuts"}},
      {"keyboard", {"toggleShowKeystrokes"}, {"keyboardShortcuts"}},
      {"show or hide keystrokes", {}, {"toggleShowKeystrokes"}},
      {"copy", {"copyText", "copyTranscript"}, {"copy"}},
      {"copy text", {}, {"copyText"}},
      // The exact title first, then the titles it begins, by score.
      {"capture area", {}, {"captureArea", "captureAreaIn3", "captureAreaIn5", "captureAreaIn10"}},
      {"pick a color", {}, {"pickColor"}},
      {"search captures…", {}, {"searchCaptures"}},
      {"search captures", {}, {"searchCaptures"}},
      // Words that begin no title keep the score's order.
      {"pc", {}, {"pickColor"}},
  };
  for (const Case& c : cases) {
    Ids got = ids(ActionSearch::rank(rows, c.query, c.recents));
    ASSERT_GE(got.size(), c.first.size()) << c.query;
    EXPECT_EQ(Ids(got.begin(), got.begin() + std::ptrdiff_t(c.first.size())), c.first) << c.query;
  }

  // Every title typed whole, with every row disabled but that one and with
  // only that one disabled, ranks its row first.
  for (const PaletteItem& typed : rows) {
    SCOPED_TRACE(typed.title);
    for (bool typedEnabled : {true, false}) {
      std::vector<PaletteItem> others = rows;
      for (PaletteItem& row : others)
        if ((row.id() == typed.id()) != typedEnabled) row.availability = ActionAvailability::disabled("Not here.");
      Ids got = ids(ActionSearch::rank(others, typed.title, {"captureArea", "toggleHideMenuBarIcons"}));
      ASSERT_FALSE(got.empty());
      EXPECT_EQ(got.front(), typed.id());
    }
  }
  // The report: "Translate" typed while translation can't run here.
  std::vector<PaletteItem> noTranslation = rows;
  for (PaletteItem& row : noTranslation)
    if (row.id() == "translate") row.availability = ActionAvailability::disabled("Translation isn't set up.");
  for (const char* query : {"Translate", "transl"})
    EXPECT_EQ(ids(ActionSearch::rank(noTranslation, query, {})).front(), "translate") << query;
  // Among the titles a query begins, those that can run come first.
  std::vector<PaletteItem> firstDisabled = rows;
  for (PaletteItem& row : firstDisabled)
    if (row.id() == "captureAreaIn3") row.availability = ActionAvailability::disabled("Not here.");
  Ids got = ids(ActionSearch::rank(firstDisabled, "capture area in", {}));
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(Ids(got.begin(), got.begin() + 3), (Ids{"captureAreaIn5", "captureAreaIn10", "captureAreaIn3"}));
}

TEST(ActionSearch, RecentsBonusFollowsPosition) {
  // Equal rows: only the bonus orders them, the newest recent first.
  std::vector<PaletteItem> rows;
  std::vector<std::string> recents;
  for (const ActionID& id : {ActionID::pickColorHex, ActionID::pickColorRGB, ActionID::pickColorSwiftUI,
                             ActionID::pickColorNSColor}) {
    PaletteItem same = item(id);
    same.title = "Pick";
    same.keywords.clear();
    rows.push_back(same);
  }
  recents = {"pickColorNSColor", "pickColorRGB"};
  EXPECT_EQ(ids(ActionSearch::rank(rows, "pick", recents)),
            (std::vector<std::string>{"pickColorNSColor", "pickColorRGB", "pickColorHex", "pickColorSwiftUI"}));
  // A destination row is recognised by its full identity.
  PaletteItem toDestination = item(ActionID::sendToDestination);
  toDestination.title = "Pick";
  toDestination.destination = *Uuid::parse("00000000-0000-4000-8000-00000000000A");
  rows.push_back(toDestination);
  recents = {"sendToDestination:00000000-0000-4000-8000-00000000000A", "sendToDestination"};
  EXPECT_EQ(ids(ActionSearch::rank(rows, "pick", recents)).front(),
            "sendToDestination:00000000-0000-4000-8000-00000000000A");
}

}  // namespace
}  // namespace pictrove
