// Where the agents are looked for, and whether the person signed in to them,
// over a stand-in file system.
#include <gtest/gtest.h>

#include <set>

#include "SibraKit/SibraAI/CommandLineAI.h"

namespace sibra {
namespace {

using CommandLineAI::Files;

// Stands in for the machine that the discovery code looks at: the lambdas answer from the sets a
// test passes in, with the home fixed at /h. Each test feeds such a Files to one step:
// searchFolders lists the folders, availability looks for the program and the sign-in, and
// environment builds the child's variables. A path named only in existing is there but can't be
// run, and only the nvm folder has a listing. The lambdas hold copies, so the result may outlive
// the arguments.
Files fakeFiles(std::map<std::string, std::string> environment, std::set<std::string> existing = {},
                std::set<std::string> executables = {}, std::vector<std::string> nodeVersions = {}) {
  Files f;
  f.home = "/h";
  f.environment = std::move(environment);
  f.isExecutable = [executables](const std::string& p) { return executables.count(p) > 0; };
  f.fileExists = [existing](const std::string& p) { return existing.count(p) > 0; };
  f.listFolders = [nodeVersions](const std::string& p) {
    return p == "/h/.nvm/versions/node" ? nodeVersions : std::vector<std::string>{};
  };
  return f;
}

TEST(CommandLineDiscovery, SearchFoldersKeepPathOrderDropRepeatsAndSortNodeVersionsNewestFirst) {
  // The empty entries made by the leading, doubled and trailing colons, the relative ones
  // (relative, ./b) and the second /a all go, so PATH gives just two folders. Versions compare as
  // numbers: as text, v9.0.0 would come before v22.1.0. The name lts has no number and is left
  // out.
  auto folders = CommandLineAI::searchFolders(
      fakeFiles({{"PATH", ":/usr/local/bin::/a:relative:./b:/a:"}}, {}, {}, {"v9.0.0", "v20.11.1", "lts", "v22.1.0"}));
  const std::vector<std::string> expected{
      "/usr/local/bin",   "/a",          "/h/.local/bin", "/h/.claude/local", "/home/linuxbrew/.linuxbrew/bin",
      "/h/.npm-global/bin", "/h/.bun/bin", "/h/.volta/bin", "/h/.local/share/pnpm", "/h/.yarn/bin",
      "/h/.asdf/shims",   "/h/.local/share/mise/shims", "/h/bin", "/h/.nvm/versions/node/v22.1.0/bin",
      "/h/.nvm/versions/node/v20.11.1/bin", "/h/.nvm/versions/node/v9.0.0/bin"};
  EXPECT_EQ(folders, expected);
}

TEST(CommandLineDiscovery, AvailabilityFollowsInstallAndSignIn) {
  using R = AIUnavailableReason;
  // /a/claude exists but isn't executable, so the search goes on to /b. The sandbox variable
  // counts by being set, even to an empty value. An empty CODEX_HOME falls back to /h/.codex,
  // while an empty OPENAI_API_KEY is no key. Claude needs only its program here; a missing sign-in
  // shows when it runs.
  struct Case {
    const char* name;
    CommandLineAITool tool;
    Files files;
    AIAvailability expected;
  } cases[] = {
      {"nothing installed", CommandLineAITool::claudeCode, fakeFiles({{"PATH", ""}}),
       AIAvailability::unavailable(R::notInstalled(CommandLineAITool::claudeCode))},
      {"claude in a later folder", CommandLineAITool::claudeCode,
       fakeFiles({{"PATH", "/a:/b"}}, {"/a/claude"}, {"/b/claude"}), AIAvailability::available()},
      {"sandboxed", CommandLineAITool::claudeCode,
       fakeFiles({{"PATH", "/b"}, {"APP_SANDBOX_CONTAINER_ID", ""}}, {}, {"/b/claude"}),
       AIAvailability::unavailable(R::of(R::Kind::sandboxed))},
      {"codex signed out, empty CODEX_HOME", CommandLineAITool::codex,
       fakeFiles({{"PATH", "/b"}, {"CODEX_HOME", ""}, {"OPENAI_API_KEY", ""}}, {"/x/auth.json"}, {"/b/codex"}),
       AIAvailability::unavailable(R::notSignedIn(CommandLineAITool::codex))},
      {"codex signed in by file", CommandLineAITool::codex,
       fakeFiles({{"PATH", "/b"}, {"CODEX_HOME", ""}}, {"/h/.codex/auth.json"}, {"/b/codex"}), AIAvailability::available()},
      {"codex with a key", CommandLineAITool::codex, fakeFiles({{"PATH", "/b"}, {"OPENAI_API_KEY", "k"}}, {}, {"/b/codex"}),
       AIAvailability::available()},
      {"gemini with settings only", CommandLineAITool::geminiCLI,
       fakeFiles({{"PATH", "/b"}}, {"/h/.gemini/settings.json"}, {"/b/gemini"}), AIAvailability::available()},
      {"gemini with nothing", CommandLineAITool::geminiCLI, fakeFiles({{"PATH", "/b"}}, {}, {"/b/gemini"}),
       AIAvailability::unavailable(R::notSignedIn(CommandLineAITool::geminiCLI))},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandLineAI::availability(c.tool, c.files), c.expected) << c.name;
}

TEST(CommandLineDiscovery, TheChildsPathStartsWithTheToolsFolderAndEndsWithTheSystemFolders) {
  // The tool's own folder moves to the front although it is also one of the fixed search folders.
  auto environment = CommandLineAI::environment("/h/.bun/bin/claude", fakeFiles({{"PATH", "/usr/bin:/a"}, {"KEEP", "1"}}));
  EXPECT_EQ(environment["KEEP"], "1");
  EXPECT_EQ(environment["NO_COLOR"], "1");
  EXPECT_TRUE(environment["PATH"].starts_with("/h/.bun/bin:/usr/bin:/a:/h/.local/bin:")) << environment["PATH"];
  // Of the system folders only /bin, /usr/sbin and /sbin are added at the end, because /usr/bin
  // already came from PATH and isn't repeated.
  EXPECT_TRUE(environment["PATH"].ends_with("/h/bin:/bin:/usr/sbin:/sbin")) << environment["PATH"];
}

}  // namespace
}  // namespace sibra
