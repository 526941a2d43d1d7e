#include <gtest/gtest.h>

#include "Core/Agents/HelpWrap.h"

namespace pictrove {
namespace {

TEST(HelpWrap, BreaksBetweenWordsUnderTheDescriptionAndKeepsLongWordsWhole) {
  struct Case {
    const char* text;
    std::size_t width;
    const char* expected;
  };
  const Case cases[] = {
      {"short line", 20, "short line"},
      {"exactly ten", 11, "exactly ten"},
      {"one two three four", 9, "one two\nthree\nfour"},
      // A command table's row goes on under its description.
      {"  shot      Take a screenshot of the screen.", 30, "  shot      Take a screenshot\n            of the screen."},
      // Indented text without a description goes on under its indentation.
      {"  Pictrove asks you to allow every request.", 24, "  Pictrove asks you to\n  allow every request."},
      // A word wider than the room stands alone, whole.
      {"see https://example.invalid/a/very/long/address now", 16,
       "see\nhttps://example.invalid/a/very/long/address\nnow"},
      // Lines are wrapped one by one; empty ones stay.
      {"first words here\n\nsecond", 11, "first words\nhere\n\nsecond"},
      // A description that would start past half the width gets lines of its own, further in.
      {"  --a-very-long-option-name <value>  Says what it does.", 40,
       "  --a-very-long-option-name <value>\n      Says what it does."},
      {"  edit annotate <file|last> [--arrow x1,y1,x2,y2]  Draws on a capture.", 30,
       "  edit annotate <file|last>\n      [--arrow x1,y1,x2,y2]\n      Draws on a capture."},
      // Columns are characters, not bytes.
      {"\u00e9\u00e9\u00e9 \u00e9\u00e9\u00e9", 7, "\u00e9\u00e9\u00e9 \u00e9\u00e9\u00e9"},
  };
  for (const auto& c : cases) EXPECT_EQ(HelpWrap::wrapped(c.text, c.width), c.expected) << c.text << " at " << c.width;
}

}  // namespace
}  // namespace pictrove
