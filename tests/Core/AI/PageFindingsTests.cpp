// Sensitive text found once over a page of recognised lines, then cut into
// the lines it lies on, and the mapping of what is found onto copies.
#include <gtest/gtest.h>

#include "Core/AI/CaptureSearchIndex.h"
#include "Core/AI/PageFindings.h"
#include "Core/AI/TextRegionMapping.h"

namespace pictrove {
namespace {

RecognizedLine pageLine(std::string text, double x, double y) { return {std::move(text), Rect(x, y, 0.4, 0.05)}; }
using Piece = PageFindings::Piece;

TEST(PageFindings, FindsOverThePageAndCutsIntoLines) {
  struct Case {
    const char* name;
    std::vector<RecognizedLine> lines;
    std::string hidden;
    std::vector<Piece> pieces;
  };
  const std::vector<Case> cases{
      {"nothing", {pageLine("Build finished", 0, 0.9)}, "Build finished", {}},
      // The label and its value were read as two lines of one row.
      {"a label and its value side by side",
       {pageLine("password:", 0, 0.9), pageLine("Xk9Qm2Lp", 0.5, 0.9)},
       "password: [hidden]",
       {{1, {0, 8}, 0}}},
      {"a key block over three lines",
       {pageLine("-----BEGIN PRIVATE KEY-----", 0, 0.9), pageLine("MIIEvQIBADANBgkqhkiG9w0BAQEFAASC", 0, 0.8),
        pageLine("q9Xr2w==", 0, 0.7), pageLine("-----END PRIVATE KEY-----", 0, 0.6)},
       "-----BEGIN PRIVATE KEY-----\n[hidden]\n-----END PRIVATE KEY-----",
       {{1, {0, 32}, 0}, {2, {0, 8}, 0}}},
      {"two findings on two lines",
       {pageLine("mail a@b.co", 0, 0.9), pageLine("id AKIAIOSFODNN7EXAMPLE", 0, 0.8)},
       "mail [hidden]\nid [hidden]",
       {{0, {5, 11}, 0}, {1, {3, 23}, 1}}},
  };
  for (const auto& c : cases) {
    RecognizedPage page;
    page.lines = c.lines;
    const PageFindings found = PageFindings::of(page);
    EXPECT_EQ(found.redactedText(), c.hidden) << c.name;
    EXPECT_EQ(found.pieces, c.pieces) << c.name;
  }
}

TEST(TextRegionMapping, WholeWordsAcrossTheLineOnEveryCopy) {
  struct WordCase {
    std::string text;
    CharacterRange range, expected;
  };
  const std::vector<WordCase> words{
      {"token: ghp_abc@cEShI end", {7, 14}, {7, 20}},   // the misread rest of the word
      {"API_KEY=sk-abc def", {8, 14}, {8, 14}},         // the label stays out
      {"x \"secret\" y", {3, 9}, {3, 10}},              // to the white space on the right
      {"mid-wor d", {2, 5}, {0, 7}},
  };
  for (const auto& c : words) EXPECT_EQ(TextRegionMapping::wholeWord(c.text, c.range), c.expected) << c.text;

  EXPECT_EQ(TextRegionMapping::acrossLine(Rect(0.3, 0.52, 0.1, 0.01), Rect(0, 0.5, 1, 0.05)),
            Rect(0.3, 0.5, 0.1, 0.05));
  // A region of a 1000 × 500 capture on a copy at 60 %, and on a crop of it.
  const Rect region(100, 200, 300, 20);
  EXPECT_EQ(TextRegionMapping::onCopy(region, Rect(0, 0, 1000, 500), {600, 300}), Rect(60, 120, 180, 12));
  EXPECT_EQ(TextRegionMapping::onCopy(region, Rect(50, 150, 500, 100), {500, 100}), Rect(50, 50, 300, 20));
  EXPECT_EQ(TextRegionMapping::onCopy(region, Rect(50, 150, 500, 100), {250, 50}), Rect(25, 25, 150, 10));
}

// A snippet cut first may end inside a key, too short to be known as one.
TEST(CaptureSearchIndex, HiddenExcerptsAreCutFromTheHiddenText) {
  CaptureSearchIndex index;
  const std::string token = "ghp_R8xK2mQ9vL4tZ7nB1cW5yH3jF6dS0aP2eG8k";
  index.update({"/a.png", "deploy notes for the release train and then export GITHUB_TOKEN=" + token + " done", {}});
  const auto plain = index.excerpt("release", "/a.png");
  ASSERT_TRUE(plain);
  EXPECT_NE(plain->find("ghp_"), std::string::npos) << *plain;
  const auto hidden = index.hiddenExcerpt("release", "/a.png");
  ASSERT_TRUE(hidden);
  EXPECT_EQ(hidden->find("ghp_"), std::string::npos) << *hidden;
  EXPECT_NE(hidden->find("[hidden]"), std::string::npos) << *hidden;
  // Words found only in what is hidden find nothing.
  EXPECT_FALSE(index.hiddenExcerpt("R8xK2mQ9vL4tZ7nB1cW5yH3jF6dS0aP2eG8k", "/a.png"));
  EXPECT_TRUE(CaptureSearchIndex::namesWord("deploy", "Deploy notes.png"));
  EXPECT_FALSE(CaptureSearchIndex::namesWord("ghp", "Deploy notes.png"));
}

}  // namespace
}  // namespace pictrove
