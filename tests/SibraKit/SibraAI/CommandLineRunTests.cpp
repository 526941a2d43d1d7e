// The three agents' runs against stand-in tools on a temporary PATH that
// record their arguments, standard input and working folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "SibraKit/SibraAI/CommandLineRun.h"
#include "tests/Support/TemporaryFolder.h"

namespace sibra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Plays all three agents: the fixture writes this one script under each tool's name, and
// STANDIN_MODE picks how it behaves. It first records what it was given in STANDIN_LOG, then
// answers, fails or hangs, and the tests compare the record and the outcome of
// CommandLineRun::respond. Arguments are ended by a zero byte so that an empty one survives. The
// stubborn mode ignores TERM and leaves a background child, and deaf exits without reading its
// input.
constexpr const char* standInTool = R"(#!/bin/sh
log="$STANDIN_LOG"
printf '%s\0' "$0" "$@" > "$log/argv"
pwd > "$log/cwd"
ls -A > "$log/files"
stat -c %a . > "$log/mode"
echo $$ > "$log/pid"
case "$STANDIN_MODE" in
  answer) cat > "$log/stdin"; printf '  The answer\n\n' ;;
  fail) cat > /dev/null; printf 'progress\n'; printf 'first\n  the last line  \n\n' >&2; exit 3 ;;
  login) cat > /dev/null; printf 'Error: please run /LOGIN first\n'; exit 1 ;;
  blank-error) cat > /dev/null; printf 'what went wrong\n'; printf '  \n' >&2; exit 2 ;;
  silent-failure) cat > /dev/null; exit 4 ;;
  empty) cat > /dev/null; printf ' \n' ;;
  stubborn) trap '' TERM; sleep 60 & echo $! > "$log/grandchild"; printf 'part of an answer\n'; sleep 60 ;;
  deaf) sleep 0.3; printf 'ok\n' ;;
  slow) sleep 60 ;;
esac
)";

class CommandLineRuns : public ::testing::Test {
 protected:
  // Runs before each test, so each starts with an empty log and an empty tmp.
  void SetUp() override {
    for (const char* folder : {"bin", "home", "log", "tmp"}) fs::create_directories(root.path() / folder);
    for (CommandLineAITool tool : allCommandLineTools) {
      const fs::path path = root.path() / "bin" / std::string(binary(tool));
      // The unnamed stream closes at the end of this statement, so the script is complete on disk
      // before it becomes executable on the next line.
      std::ofstream(path) << standInTool;
      fs::permissions(path, fs::perms::owner_all);
    }
  }

  CommandLineRun::Options options(const std::string& mode) {
    CommandLineRun::Options o;
    o.files = CommandLineAI::Files::system((root.path() / "home").string(),
                                           {{"PATH", (root.path() / "bin").string() + ":/usr/bin:/bin"},
                                            {"STANDIN_LOG", (root.path() / "log").string()},
                                            {"STANDIN_MODE", mode}});
    o.temporaryRoot = root.path() / "tmp";
    // Short enough that the stubborn run ends in seconds, yet long enough for deaf, which sleeps
    // 0.3 s before it answers.
    o.limits = {1500ms, 300ms};
    return o;
  }

  // A file that doesn't exist reads as an empty string, which alive() takes as no process. Binary
  // mode and the iterators keep zero bytes and line ends as they are.
  std::string logged(const char* name) {
    std::ifstream in(root.path() / "log" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Each zero byte ends a word, so two in a row give an empty word: the bytes of --tools, zero,
  // zero become "--tools" and "". Text after the last zero byte would be dropped, but the script
  // ends each argument with one.
  std::vector<std::string> argv() {
    std::vector<std::string> words;
    std::string all = logged("argv"), word;
    for (char c : all) {
      if (c == '\0') {
        words.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    return words;
  }

  // Gives the process up to 40 times 50 ms, about two seconds, to disappear, and returns true only
  // if it is still running after that. A test that expects false therefore usually returns at
  // once.
  static bool alive(const std::string& pidText) {
    if (pidText.empty()) return false;
    // The file ends in the line end that echo wrote; stoi stops at it.
    const pid_t pid = std::stoi(pidText);
    for (int i = 0; i < 40; ++i) {
      // Signal 0 sends nothing and only asks whether the process exists. A zombie still exists for
      // kill, hence the second check.
      if (::kill(pid, 0) != 0 || zombie(pid)) return false;
      std::this_thread::sleep_for(50ms);  // a killed orphan waits for its new parent to reap it
    }
    return true;
  }

  // Dead, waiting for a parent to reap it (in a container nobody may).
  static bool zombie(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The program name stands in parentheses and may itself hold spaces or a ')', so the last one
    // is the safe mark. The state letter comes two characters later: in "12 (a) b) Z 1" the search
    // ends at the ')' before " Z". A process already gone gives an empty line and false.
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
  }

  bool leftFolders() { return !fs::is_empty(root.path() / "tmp"); }

  pictrove::TemporaryFolder root;
};

// SECRET-PROMPT is a marker that the tests look for in the recorded arguments.
AIRequest request(bool image) {
  AIRequest r;
  r.instructions = "Be brief.";
  r.prompt = "SECRET-PROMPT what is this?";
  if (image) r.image = AIImage{"jpeg bytes", "image/jpeg"};
  return r;
}

TEST_F(CommandLineRuns, EachToolGetsItsOptionsThePromptOnStandardInputAndTheImageInAPrivateFolder) {
  // Claude gets an empty argument after --tools when there is no image and only Read when there is
  // one. Codex takes the image as an option, Gemini as an @image.jpg line at the end of the input.
  // The instructions come before the prompt, with a blank line between.
  struct Case {
    CommandLineAITool tool;
    bool image;
    std::vector<std::string> arguments;
    std::string input;
  } cases[] = {
      {CommandLineAITool::claudeCode, false, {"-p", "--output-format", "text", "--tools", ""},
       "Be brief.\n\nSECRET-PROMPT what is this?"},
      {CommandLineAITool::claudeCode, true, {"-p", "--output-format", "text", "--tools", "Read", "--allowedTools", "Read"},
       "Be brief.\n\nSECRET-PROMPT what is this?\n\nThe image is image.jpg in the current folder. Read it."},
      {CommandLineAITool::codex, false,
       {"exec", "--skip-git-repo-check", "--sandbox", "read-only", "--color", "never", "-"},
       "Be brief.\n\nSECRET-PROMPT what is this?"},
      {CommandLineAITool::codex, true,
       {"exec", "--skip-git-repo-check", "--sandbox", "read-only", "--color", "never", "-", "--image", "image.jpg"},
       "Be brief.\n\nSECRET-PROMPT what is this?\n\nThe image is image.jpg in the current folder. Read it."},
      {CommandLineAITool::geminiCLI, false, {"--approval-mode", "default"}, "Be brief.\n\nSECRET-PROMPT what is this?"},
      {CommandLineAITool::geminiCLI, true, {"--approval-mode", "default"},
       "Be brief.\n\nSECRET-PROMPT what is this?\n\nThe image is image.jpg in the current folder. Read it.\n\n@image.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(id(c.tool)) + (c.image ? " with image" : ""));
    Cancellation never;
    auto answer = CommandLineRun::respond(c.tool, request(c.image), never, options("answer"));
    // The text after << is evaluated only when the assertion fails; otherwise std::get would throw
    // for the alternative that isn't held.
    ASSERT_TRUE(std::holds_alternative<std::string>(answer)) << describe(std::get<AIFailure>(answer));
    EXPECT_EQ(std::get<std::string>(answer), "The answer");
    auto words = argv();
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words[0], (root.path() / "bin" / std::string(binary(c.tool))).string());
    EXPECT_EQ(std::vector<std::string>(words.begin() + 1, words.end()), c.arguments);
    // Other processes can read a program's arguments in the process list, so the prompt must
    // travel on standard input alone.
    EXPECT_EQ(logged("argv").find("SECRET-PROMPT"), std::string::npos);
    EXPECT_EQ(logged("stdin"), c.input);
    // Drops the line end that pwd prints.
    const fs::path cwd = logged("cwd").substr(0, logged("cwd").size() - 1);
    EXPECT_EQ(cwd.parent_path(), root.path() / "tmp");
    EXPECT_TRUE(cwd.filename().string().starts_with("SibraAI-"));
    // The prefix "SibraAI-" takes 8 characters, which leaves 36 for the part that makes the name
    // unique.
    EXPECT_EQ(cwd.filename().string().size(), 8u + 36u);
    EXPECT_EQ(logged("mode"), "700\n");
    // The script lists the folder before it reads its input, so the image must be in place when
    // the tool starts. The -A option would also show hidden files left there.
    EXPECT_EQ(logged("files"), c.image ? "image.jpg\n" : "");
    EXPECT_FALSE(leftFolders());
  }
}

TEST_F(CommandLineRuns, FailuresEndInTheToolsErrorInTimeLeavingNoFolderOrProcess) {
  // The error text is the last line of standard error that isn't blank, trimmed; when standard
  // error holds only blanks, standard output is used, and when both are empty the sentence ends
  // there. Only Claude turns a mention of /login, in any case, into the sign-in message. An exit
  // with success but a blank answer is still a failure, and the partial text of stubborn is not
  // returned.
  struct Case {
    CommandLineAITool tool;
    const char* mode;
    std::string expected;
  } cases[] = {
      {CommandLineAITool::codex, "fail", "Codex CLI stopped with an error. the last line"},
      {CommandLineAITool::geminiCLI, "blank-error", "Gemini CLI stopped with an error. what went wrong"},
      {CommandLineAITool::codex, "silent-failure", "Codex CLI stopped with an error."},
      {CommandLineAITool::claudeCode, "login", "Claude Code isn't signed in. Run claude and /login."},
      {CommandLineAITool::codex, "login", "Codex CLI stopped with an error. Error: please run /LOGIN first"},
      {CommandLineAITool::geminiCLI, "empty", "The AI sent an empty answer. Try again."},
      {CommandLineAITool::claudeCode, "stubborn", "Claude Code took too long to answer."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(id(c.tool)) + " " + c.mode);
    // Only stubborn writes this file; with it gone, the check below reads an empty string for the
    // other modes.
    fs::remove(root.path() / "log" / "grandchild");
    Cancellation never;
    const auto started = std::chrono::steady_clock::now();
    auto answer = CommandLineRun::respond(c.tool, request(false), never, options(c.mode));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);  // not the children's minute
    ASSERT_TRUE(std::holds_alternative<AIFailure>(answer)) << std::get<std::string>(answer);
    EXPECT_EQ(describe(std::get<AIFailure>(answer)), c.expected);
    EXPECT_FALSE(alive(logged("pid")));
    // The background sleep is a child of the script, so ending the script alone would leave it
    // running for its full minute.
    EXPECT_FALSE(alive(logged("grandchild")));
    EXPECT_FALSE(leftFolders());
  }
}

TEST_F(CommandLineRuns, AToolThatNeverReadsItsInputStillAnswers) {
  // The tool exits with most of the 4 MiB unread, so writing to it breaks off partway. That must
  // neither block the run, nor kill this process by SIGPIPE, nor turn a good answer into a
  // failure.
  AIRequest big = request(false);
  big.prompt = std::string(4 << 20, 'x');  // far more than a pipe holds
  Cancellation never;
  auto answer = CommandLineRun::respond(CommandLineAITool::codex, big, never, options("deaf"));
  ASSERT_TRUE(std::holds_alternative<std::string>(answer)) << describe(std::get<AIFailure>(answer));
  EXPECT_EQ(std::get<std::string>(answer), "ok");
}

TEST_F(CommandLineRuns, ACancelRightAfterLaunchOrBeforeItStopsTheRun) {
  // The three delays aim at different moments: around the start of the run, just after it, and
  // while the tool is already sleeping.
  for (auto delay : {0ms, 1ms, 30ms}) {
    SCOPED_TRACE(delay.count());
    // A cancel may come before the script writes its pid. A file left from the round before would
    // then make the check below look at the wrong process.
    fs::remove(root.path() / "log" / "pid");
    Cancellation cancellation;
    std::thread canceller([&] {
      std::this_thread::sleep_for(delay);
      cancellation.cancel();
    });
    // The tool would sleep for a minute, and the cancel comes well before the time limit, so the
    // result must be Cancelled and not the timeout. The image gives the run a folder with content
    // to clear away.
    auto answer = CommandLineRun::respond(CommandLineAITool::geminiCLI, request(true), cancellation, options("slow"));
    // The thread uses delay and cancellation by reference, so it has to end before this round of
    // the loop does.
    canceller.join();
    ASSERT_TRUE(std::holds_alternative<AIFailure>(answer));
    EXPECT_TRUE(std::holds_alternative<Cancelled>(std::get<AIFailure>(answer)));
    EXPECT_FALSE(alive(logged("pid")));
    EXPECT_FALSE(leftFolders());
  }
  Cancellation before;
  before.cancel();
  fs::remove(root.path() / "log" / "pid");
  // The answer mode would succeed if the tool were started, so only the earlier cancel can explain
  // the result.
  auto answer = CommandLineRun::respond(CommandLineAITool::codex, request(false), before, options("answer"));
  EXPECT_TRUE(std::holds_alternative<Cancelled>(std::get<AIFailure>(answer)));
  EXPECT_FALSE(fs::exists(root.path() / "log" / "pid"));  // never started
}

TEST_F(CommandLineRuns, AMissingToolOrARelativePathEntryFindsNothing) {
  auto o = options("answer");
  // A relative entry would let the current folder choose the program.
  o.files.environment["PATH"] = "bin:./bin:/nonexistent";
  const fs::path before = fs::current_path();
  // From here bin/claude really exists relative to the current folder, so a search that accepted
  // relative entries would find it and the test would fail.
  fs::current_path(root.path());
  Cancellation never;
  auto answer = CommandLineRun::respond(CommandLineAITool::claudeCode, request(false), never, o);
  // Restored before the assertions, because a failed ASSERT returns at once and would leave the
  // whole test process in the temporary folder.
  fs::current_path(before);
  ASSERT_TRUE(std::holds_alternative<AIFailure>(answer));
  EXPECT_EQ(describe(std::get<AIFailure>(answer)),
            "Claude Code isn't installed. Install the claude command, then try again.");
  const auto child = CommandLineAI::environment("/opt/x/claude", o.files);
  // Both relative entries are gone, while an absolute folder stays even if it doesn't exist.
  EXPECT_TRUE(child.at("PATH").starts_with("/opt/x:/nonexistent:"));
  // An absolute /bin appears as ":/bin" and doesn't match this search.
  EXPECT_EQ(child.at("PATH").find(":bin"), std::string::npos);
  EXPECT_EQ(child.at("NO_COLOR"), "1");
}

}  // namespace
}  // namespace sibra
