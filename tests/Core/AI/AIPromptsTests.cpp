#include <gtest/gtest.h>

#include "Core/AI/AIEngineMigration.h"
#include "Core/AI/AskAIPrompt.h"
#include "Core/AI/ExplainError.h"
#include "Core/Base/Unicode.h"

namespace pictrove {
namespace {

TEST(AskAIPrompt, TrimsTheQuestionAndAddsAnyNonEmptyContext) {
  const std::string opening = "Answer the question about the attached screenshot. Reply in plain text.\n\n";
  struct Case { const char* question; std::optional<std::string> context; std::string expected; };
  const Case cases[] = {
      {" \n\tWhat is this?\r\n ", std::nullopt, opening + "Question: What is this?"},
      {"Why?", "", opening + "Question: Why?"},
      {"", std::nullopt, opening + "Question: "},
      {"Why?", " \n", opening + "Question: Why?\n\nContext about the screenshot:\n\n \n"},
      {"Why?", "# App\n- Safari\n", opening + "Question: Why?\n\nContext about the screenshot:\n\n# App\n- Safari\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(AskAIPrompt::make(c.question, c.context), c.expected) << c.question;
}

TEST(ExplainError, HidesSensitiveTextCleansLinesAndBoundsTheText) {
  struct Case { const char* name; std::string text; std::optional<std::string> expected; };
  const Case cases[] = {
      {"blank lines only", " \n\t\r\n\u2028 ", std::nullopt},
      {"digits and punctuation", "404 -- 500: (42)!", std::nullopt},
      {"two letters", "a1 b2", std::nullopt},
      {"three letters", "a b c", "Error text:\na b c"},
      {"letters of any script", "错误 é", "Error text:\n错误 é"},
      {"an address alone still counts", "dev@example.com", "Error text:\n[hidden]"},
      {"lines flush left, blank lines gone, CR LF splits",
       "\tTypeError: x is undefined\r\n\r\n    at main (app.js:3)  \n\u000B\fat run\u2029done",
       "Error text:\nTypeError: x is undefined\nat main (app.js:3)\nat run\ndone"},
      {"token and card hidden", "auth failed for ghp_abcdefghijklmnopqrstuvwxyz0123\ncard 4111 1111 1111 1111 declined",
       "Error text:\nauth failed for [hidden]\ncard [hidden] declined"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExplainError::prompt(c.text), c.expected) << c.name;
  EXPECT_EQ(Unicode::graphemeCount(ExplainError::instructions), 431u);
}

TEST(ExplainError, CutsTheCleanedTextAtSixThousandCharacters) {
  const std::string header = "Error text:\n";
  // Blanks around lines do not count toward the limit; characters, not bytes, do.
  std::string exact = "   " + std::string(2999, 'e') + "\t\n\n" + std::string(3000, 'x') + "  ";
  EXPECT_EQ(ExplainError::prompt(exact), header + std::string(2999, 'e') + "\n" + std::string(3000, 'x'));
  std::string over = std::string(6001, 'y');
  EXPECT_EQ(ExplainError::prompt(over), header + std::string(6000, 'y'));
  std::string accents;
  for (int i = 0; i < 6001; ++i) accents += "e\u0301";
  auto cut = ExplainError::prompt(accents);
  ASSERT_TRUE(cut);
  EXPECT_EQ(Unicode::graphemeCount(*cut), 6000u + 12u);
  EXPECT_EQ(cut->substr(header.size()), accents.substr(0, 6000 * 3));
}

TEST(AIEngineMigration, ChoosesTheEngineAndAsksOnlyWhatItNeeds) {
  struct Case {
    const char* name;
    bool askAI, commandLineNames, smartNames;
    std::optional<std::string> tool;
    std::vector<std::string> installed;
    AIEngineMigration::Choice expected;
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {"all off", false, false, false, std::nullopt, {"claude"}, {"off", false}, {}},
      {"smart names only", false, false, true, "codex", {"claude"}, {"apple", false}, {}},
      {"smart names and Ask AI", true, false, true, std::nullopt, {"codex"}, {"cli.codex", true}, {"claude", "codex"}},
      {"known tool wins unasked", true, false, false, "codex", {}, {"cli.codex", true}, {}},
      {"tool gemini", false, true, false, "gemini", {"claude"}, {"cli.geminiCLI", true}, {}},
      {"capitalised tool is unknown", false, true, false, "Codex", {}, {"cli.claudeCode", true},
       {"claude", "codex", "gemini"}},
      {"only gemini installed", true, false, false, std::nullopt, {"gemini"}, {"cli.geminiCLI", true},
       {"claude", "codex", "gemini"}},
      {"first installed stops the asking", true, true, false, "", {"claude", "gemini"}, {"cli.claudeCode", true},
       {"claude"}},
  };
  for (const auto& c : cases) {
    AIPreferences p;
    p.askAI = c.askAI;
    p.legacyCommandLineNames = c.commandLineNames;
    p.smartNames = c.smartNames;
    p.legacyCommandLineTool = c.tool;
    std::vector<std::string> asked;
    auto choice = AIEngineMigration::engine(p, [&](std::string_view program) {
      asked.emplace_back(program);
      return std::ranges::find(c.installed, std::string(program)) != c.installed.end();
    });
    EXPECT_EQ(choice, c.expected) << c.name;
    EXPECT_EQ(asked, c.asked) << c.name;
  }
}

}  // namespace
}  // namespace pictrove
