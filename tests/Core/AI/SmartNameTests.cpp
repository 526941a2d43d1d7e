/*
 * Checks both directions of SmartName: prompt builds a request from the text of a screenshot, and
 * sanitize turns a reply into a name. Both take a flag that hides sensitive text, and both return
 * nothing when too little usable text is left. Tables of cases pin exact results, while the last
 * test feeds sanitize thousands of generated replies and checks only the limits that must hold for
 * whatever name comes back.
 */
#include <gtest/gtest.h>

#include "Core/AI/SmartName.h"
#include "Core/Base/Unicode.h"

namespace pictrove {
namespace {

TEST(SmartName, Prompt) {
  const std::string header = "Text in the screenshot:\n";
  struct Case { const char* name; std::string text; bool hide; std::optional<std::string> expected; };
  // Only letters count towards the minimum of three, so "a1 b!" with its two gives no prompt. A
  // hidden address becomes one space between the two already around it, hence the three spaces in
  // "Mail   today": runs of spaces inside a line are not collapsed.
  const Case cases[] = {
      {"two letters", "a1 b!", false, std::nullopt},
      {"three letters", "abc", false, header + "abc"},
      {"lines trimmed, blank ones dropped", "\n  Checkout\t\n\n\r\n   Pay now  \r\nTotal 12", false,
       header + "Checkout\nPay now\nTotal 12"},
      {"address hidden as a space", "Mail jo@example.com today", true, header + "Mail   today"},
      {"address kept without hiding", "Mail jo@example.com today", false, header + "Mail jo@example.com today"},
      {"only sensitive text leaves too few letters", "jo@example.com", true, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SmartName::prompt(c.text, c.hide), c.expected) << c.name;

  // 100 indented lines of 19 characters with blank lines between: 1999
  // characters once cleaned, cut to 1500.
  std::string text, cleaned;
  for (int i = 0; i < 100; ++i) {
    std::string line(19, static_cast<char>('a' + i % 26));
    text += "   " + line + "\n\n";
    cleaned += (i ? "\n" : "") + line;
  }
  // A line and its newline take 20 characters, so 1500 ends just after the newline of the 75th
  // line. That newline is expected to stay, because nothing is trimmed again after the cut. The
  // header does not count towards the 1500.
  EXPECT_EQ(SmartName::prompt(text, false), header + cleaned.substr(0, 1500));
}

TEST(SmartName, CleansRepliesIntoNames) {
  const std::string seventy(70, 'q');
  struct Case { const char* name; std::string reply; bool hide; std::optional<std::string> expected; };
  // The cut at a whole word keeps 15 + 1 + 13 + 1 + 9 + 1 + 14 = 54 characters, as " migration"
  // would make 64, over the limit of 60. With hiding on, a reply holding a card number or an
  // address gives no name at all, even where "Reply to" would be left.
  const Case cases[] = {
      {"plain", "Checkout page error", false, "Checkout page error"},
      {"label, curly quotes, extension", "SUGGESTED NAME: \u201CQuarterly revenue chart.PNG\u201D", false,
       "Quarterly revenue chart"},
      {"first line only, asterisks gone", "\n  **Login form**\nThis name fits because...", false, "Login form"},
      {"an ordinary word after a period stays", "Release notes v2.final", false, "Release notes v2.final"},
      {"a long ending is no extension", "Config.yaml.backup", false, "Config.yaml.backup"},
      {"extension in any case", "Build log.Txt", false, "Build log"},
      {"underscores are spaces", "stack_trace__of_crash", false, "stack trace of crash"},
      {"ten words keep eight", "one two three four five six seven eight nine ten", false,
       "one two three four five six seven eight"},
      {"cut at the last whole word", "Extraordinarily comprehensive quarterly infrastructure migration overview",
       false, "Extraordinarily comprehensive quarterly infrastructure"},
      {"one long word cut at 60", seventy, false, std::string(60, 'q')},
      {"generic", "Screenshot", false, std::nullopt},
      {"generic in any case", "\"UNTITLED.\"", false, std::nullopt},
      {"N_A is generic", "N_A", false, std::nullopt},
      {"N/A is not", "N/A", false, "N-A"},
      {"emoji and quotes only", "\u2728\U0001F680 \"\" \u00AB\u00BB", false, std::nullopt},
      {"emoji dropped, digits kept", "\U0001F4CA Sales 2024 \u2705 report", false,
       "Sales 2024 report"},
      {"punctuation only", "...!?", false, std::nullopt},
      {"one letter", "X.", false, std::nullopt},
      {"empty", " \n\t\n", false, std::nullopt},
      {"card hidden", "Invoice 4111 1111 1111 1111", true, std::nullopt},
      {"card kept", "Invoice 4111 1111 1111 1111", false, "Invoice 4111 1111 1111 1111"},
      {"address hidden", "Reply to jo@example.com", true, std::nullopt},
      {"each label once, in order", "title: name: Dashboard", false, "name- Dashboard"},
      {"label after blanks", "   filename: Error dialog", false, "Error dialog"},
      {"a label inside stays", "My title: Dashboard", false, "My title- Dashboard"},
      {"slashes and colons made safe", "<Settings/Network: Wi-Fi>", false, "Settings-Network- Wi-Fi"},
  };
  for (const auto& c : cases) EXPECT_EQ(SmartName::sanitize(c.reply, c.hide), c.expected) << c.name;
}

// Whatever the reply, a name is short, one line, and safe in a file name.
TEST(SmartName, AnyReplyGivesABoundedNameOrNone) {
  const std::string pieces[] = {"Quarterly", "\u201C", "**", "revenue", " ", "\n", "\u2728", "chart", ".png",
                                "\u00E9t\u00E9", "_", "/", ":", "supercalifragilisticexpialidocious", "\t", "#",
                                "\U0001F469\u200D\U0001F4BB", "--", "e\u0301", "\u3000", "."};
  const std::size_t n = std::size(pieces);
  std::size_t named = 0, cut = 0;
  for (std::size_t seed = 0; seed < 4000; ++seed) {
    std::string reply;
    // Fixed arithmetic gives the same replies on every run, so a failure can be repeated. Unsigned
    // overflow simply wraps.
    std::size_t state = seed * 2654435761u + 17;
    // Between 3 and 42 pieces, so that both very short and over-long replies occur.
    for (std::size_t i = 0; i < 3 + seed % 40; ++i) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      // The high bits choose the piece, since the low bits of a generator like this repeat in
      // short cycles.
      reply += pieces[(state >> 33) % n];
    }
    auto name = SmartName::sanitize(reply, seed % 2 == 0);
    if (!name) continue;
    ++named;
    cut += Unicode::graphemeCount(*name) > 50;
    EXPECT_LE(Unicode::graphemeCount(*name), SmartName::maximumLength) << reply;
    EXPECT_GE(Unicode::letterCount(*name), 2u) << reply;
    std::size_t words = 0;
    // A word starts at a non-space byte that is first or follows a space; testing at == 0 first
    // keeps at - 1 from wrapping.
    for (std::size_t at = 0; at < name->size(); ++at) words += (*name)[at] != ' ' && (at == 0 || (*name)[at - 1] == ' ');
    EXPECT_LE(words, SmartName::maximumWords) << reply;
    EXPECT_EQ(name->find_first_of("/:\n\t_"), std::string::npos) << *name;
    EXPECT_EQ(Unicode::trimmed(*name), *name) << *name;
  }
  // The mix reaches both ordinary and over-long names.
  EXPECT_GT(named, 1000u);
  // Without enough names over 50 graphemes, the length check above could pass without ever coming
  // near the limit.
  EXPECT_GT(cut, 100u);
}

}  // namespace
}  // namespace pictrove
