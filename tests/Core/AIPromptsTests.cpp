/*
 * Checks two pieces of plain logic behind the AI features: the text of an Ask AI prompt, and the
 * choice of an engine from older preferences. Both run without any real tool, since the migration
 * gets its knowledge of installed programs through a callback.
 */
#include <gtest/gtest.h>

#include "Core/AI/AIEngineMigration.h"
#include "Core/AI/AskAIPrompt.h"

namespace pictrove {
namespace {

TEST(AskAIPrompt, TrimsTheQuestionAndAddsAnyNonEmptyContext) {
  const std::string opening = "Answer the question about the attached screenshot. Reply in plain text.\n\n";
  struct Case { const char* question; std::optional<std::string> context; std::string expected; };
  // Only the question is trimmed. Context is added exactly as given, so " \n" counts as context
  // while "" and nullopt add nothing.
  const Case cases[] = {
      {" \n\tWhat is this?\r\n ", std::nullopt, opening + "Question: What is this?"},
      {"Why?", "", opening + "Question: Why?"},
      {"", std::nullopt, opening + "Question: "},
      {"Why?", " \n", opening + "Question: Why?\n\nContext about the screenshot:\n\n \n"},
      {"Why?", "# App\n- Safari\n", opening + "Question: Why?\n\nContext about the screenshot:\n\n# App\n- Safari\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(AskAIPrompt::make(c.question, c.context), c.expected) << c.question;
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
  // Ask AI or command line names call for a command line engine; smart names alone give "apple"
  // and ignore the stored tool. A known tool is taken even when not installed. Otherwise claude,
  // codex and gemini are tried in that order, and if none is found claudeCode is the fallback, as
  // in the "Codex" case.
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
    // Notes each program asked about, so the test also proves that the search stops at the first
    // one installed.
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
