#include <gtest/gtest.h>

#include <filesystem>

#include "Core/Agents/AgentCommandLine.h"
#include "Core/Agents/HelpWrap.h"
#include "Core/Base/Words.h"
#include "Core/Base/Json.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/Support/ProgramRun.h"

namespace pictrove {
namespace {

// Runs the tool with `words` in `directory`.
ProgramRun run(const std::vector<std::string>& words, const std::filesystem::path& directory = "/",
               const std::string& program = PICTROVE_CLI) {
  ProgramOptions options;
  options.directory = directory;
  return runProgram(program, words, options);
}

const std::string notRunning = "Pictrove isn't running. Open it, then try again.";

TEST(CommandLineTool, AnswersHelpAndMistakesItself) {
  // Not a terminal: the help is wrapped at 80 columns.
  const std::string general = HelpWrap::wrapped(AgentCommandLine::help(), 80) + "\n";
  const std::string shotHelp = HelpWrap::wrapped(AgentCommandLine::help(*AgentCommandLine::command({"shot"})), 80) + "\n";
  struct Case {
    std::vector<std::string> words;
    int status;
    std::string out, err;
  };
  const Case cases[] = {
      {{}, 0, general, ""},
      {{"-h"}, 0, general, ""},
      {{"--help", "--json"}, 0, general, ""},
      {{"help"}, 0, general, ""},
      {{"help", "shot"}, 0, shotHelp, ""},
      {{"shot", "--json", "-h"}, 0, shotHelp, ""},
      {{"snap"}, 2, "", "error: Unknown command \"snap\". Run pictrove --help.\n"},
      {{"snap", "--json"}, 2, "", R"({"code":2,"error":"Unknown command \"snap\". Run pictrove --help."})" "\n"},
      {{"shot", "--area", "--json"}, 2, "", R"({"code":2,"error":"--area is x,y,w,h in pixels, for example 0,0,800,600."})" "\n"},
      {{"record", "61"}, 2, "", "error: A clip can be at most 60 seconds.\n"},
      {{"shot", "--screen", "1"}, 3, "", "error: " + notRunning + "\n"},
      {{"shot", "--window", "--json"}, 3, "", R"({"code":3,"error":")" + notRunning + "\"}\n"},
      {{"last", "--out", "a/b.png"}, 3, "", "error: " + notRunning + "\n"},
      {{"last", "--out", std::string(1025, 'a')}, 2, "", "error: --out is too long.\n"},
  };
  // What the link answers depends on which copies of the application run
  // on this machine; its own tests pin that down.
  const std::string anotherCopy =
      "Another copy of Pictrove is running. Use the pictrove tool inside the copy that is open.";
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    if (auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  for (const auto& c : cases) {
    auto result = run(c.words);
    std::string joined;
    for (const auto& w : c.words) joined += w + " ";
    EXPECT_EQ(result.status, c.status) << joined;
    EXPECT_EQ(result.out, c.out) << joined;
    if (c.status == 3 && result.err == replaced(c.err, notRunning, anotherCopy)) continue;
    EXPECT_EQ(result.err, c.err) << joined;
  }
}

TEST(CommandLineTool, BundleLayout) {
  const std::filesystem::path bundle = PICTROVE_BUNDLE;
  EXPECT_EQ(std::filesystem::path(PICTROVE_CLI), bundle / "Helpers" / "pictrove");
  auto info = json::parse(slurp(bundle / "Info.json"));
  ASSERT_TRUE(info);
  EXPECT_EQ((*info)["CFBundleIdentifier"], "dev.lumvik.pictrove");
  for (const char* key : {"CFBundleName", "CFBundleShortVersionString", "CFBundleVersion"})
    EXPECT_TRUE((*info)[key].is_string()) << key;

  // Reached through a link on the PATH, it answers the same.
  TemporaryFolder bin;
  std::filesystem::create_symlink(PICTROVE_CLI, bin.path() / "pictrove");
  auto linked = run({"snap"}, "/", (bin.path() / "pictrove").string());
  EXPECT_EQ(linked.status, 2);
}

TEST(CommandLineTool, InstallCopiesTheBundleAndLinksTheTool) {
  TemporaryFolder prefix;
  auto install = run({"--install", PICTROVE_BUILD_DIR, "--prefix", prefix.path().string()}, "/", CMAKE_COMMAND);
  ASSERT_EQ(install.status, 0) << install.err;
  const auto bundle = prefix.path() / PICTROVE_BUNDLE_INSTALL_DIR;
  EXPECT_TRUE(std::filesystem::exists(bundle / "Info.json"));
  EXPECT_TRUE(std::filesystem::is_regular_file(bundle / "Helpers" / "pictrove"));
  const auto link = prefix.path() / "bin" / "pictrove";
  ASSERT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(std::filesystem::canonical(link), std::filesystem::canonical(bundle / "Helpers" / "pictrove"));
  auto help = run({"help"}, "/", link.string());
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, HelpWrap::wrapped(AgentCommandLine::help(), 80) + "\n");
}

// The tool counts what a person sees as one character with the system's
// Unicode data, which it links differently from the application: an accent
// written as its own code point, and a family of three joined emoji, count
// once each. Without that data they would count as 2 and 5.
TEST(CommandLineTool, CountsCharactersAsTheSystemsUnicodeDataSays) {
  auto repeated = [](const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  };
  const std::string accented = "e\xCC\x81";
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  const std::string tooLong = "error: --window needs an app name or a window title.\n";
  struct Case {
    std::string window;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {repeated(accented, 200), 3, "error: " + notRunning + "\n"},
      {repeated(accented, 201), 2, tooLong},
      {repeated(family, 200), 3, "error: " + notRunning + "\n"},
      {repeated(family, 201), 2, tooLong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window.size());
    ProgramRun result = run({"shot", "--window", c.window});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
  }
}

std::size_t widestLine(const std::string& text) {
  std::size_t widest = 0, at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::size_t columns = 0;
    for (std::size_t i = at; i < end; ++i)
      if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++columns;
    widest = std::max(widest, columns);
    at = end + 1;
  }
  return widest;
}

// In a terminal of each width, run by script(1) with stty setting the width,
// the help fits and keeps every word; piped, it fits in 80.
TEST(CommandLineTool, HelpFitsTheTerminalAndKeepsEveryWord) {
  const std::vector<std::string> words = Words::split(AgentCommandLine::help());
  for (std::size_t width : {std::size_t(40), std::size_t(60), std::size_t(100), std::size_t(160)}) {
    SCOPED_TRACE(width);
    // script(1) hands its command to a shell: the tool's path goes in the
    // environment, never into the command's text.
    TemporaryFolder root;
    ProgramOptions options;
    options.environment = privateEnvironment(root.path());
    options.environment->push_back(std::string("TOOL=") + PICTROVE_CLI);
    ProgramRun shown = runProgram(
        "/usr/bin/script", {"-qec", "stty cols " + std::to_string(width) + " && exec \"$TOOL\" --help", "/dev/null"},
        options);
    ASSERT_EQ(shown.status, 0) << shown.err;
    std::string out = shown.out;
    std::erase(out, '\r');
    EXPECT_LE(widestLine(out), width) << out;
    EXPECT_EQ(Words::split(out), words);
  }
  ProgramRun piped = run({"--help"});
  EXPECT_LE(widestLine(piped.out), 80u) << piped.out;
  EXPECT_EQ(Words::split(piped.out), words);
  EXPECT_GT(widestLine(AgentCommandLine::help()), 80u) << "the help needs no wrapping: the test shows nothing";
}

}  // namespace
}  // namespace pictrove
