/*
 * Starts the real server program as a child process, feeds it a whole session on standard input
 * and checks its exit status, output and error stream. Each test builds JSON-RPC messages, one per
 * line, hands them to `serve` and reads the replies back through `answers`. Several tests copy the
 * program into a made-up bundle folder, because it looks for its `Info.json` one level above the
 * folder it stands in. `PICTROVE_MCP` and `PICTROVE_BUNDLE` must be defined by the build.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "Core/Base/Json.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/Support/ProgramRun.h"

namespace pictrove {
namespace {

// Runs the server with `input` as its whole standard input, in an
// environment whose agent container is empty.
// `limits` are prlimit(1) options the server runs under.
ProgramRun serve(const std::string& input, const std::string& program = PICTROVE_MCP,
                 const std::vector<std::string>& limits = {}) {
  // Has to live until the run is over, since both HOME and XDG_RUNTIME_DIR point into it. It is
  // destroyed when `serve` returns, and by then the output is already held in the result.
  TemporaryFolder scratch;
  const auto runtime = scratch.path() / "runtime";
  std::filesystem::create_directory(runtime);
  ProgramOptions options;
  options.input = input;
  options.environment = {"HOME=" + scratch.path().string(), "XDG_RUNTIME_DIR=" + runtime.string(),
                         "PATH=/usr/bin:/bin"};
  if (limits.empty()) return runProgram(program, {}, options);
  // The `--` ends prlimit's own options, so what follows is taken as the command: `prlimit
  // --as=128000000 --nproc=1 -- <program>`.
  std::vector<std::string> words = limits;
  words.push_back("--");
  words.push_back(program);
  return runProgram("/usr/bin/prlimit", words, options);
}

std::vector<Json> answers(const std::string& out) {
  std::vector<Json> messages;
  std::istringstream lines(out);
  // A line that isn't JSON becomes a null message and isn't dropped, so the number of messages
  // stays the number of lines and a stray line makes the size checks fail.
  for (std::string line; std::getline(lines, line);) messages.push_back(json::parse(line).value_or(Json()));
  return messages;
}

// Three of the four messages carry an id, so a complete run gives three answers; the notification
// gets none. The tests that use this rely on `initialize` being answered first.
const std::string session =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},)"
    R"("clientInfo":{"name":"test-client","version":"1"}}})" "\n"
    R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n"
    R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})" "\n"
    R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"capture_area",)"
    R"("arguments":{"x":0,"y":0,"width":10,"height":10}}})";  // no final line feed

TEST(McpProgram, ServesUntilInputEnds) {
  auto run = serve(session);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  auto messages = answers(run.out);
  // Stops the test on a wrong count, because the indexes below would otherwise reach past the end
  // of the vector.
  ASSERT_EQ(messages.size(), 3u) << run.out;
  EXPECT_EQ(messages[0]["id"], 1);
  EXPECT_EQ(messages[0]["result"]["serverInfo"]["name"], "Pictrove");
  // The expected version is read from the bundle itself, so a new release needs no change here.
  auto info = json::parse(slurp(std::filesystem::path(PICTROVE_BUNDLE) / "Info.json"));
  ASSERT_TRUE(info);
  EXPECT_EQ(messages[0]["result"]["serverInfo"]["version"], (*info)["CFBundleShortVersionString"]);
  EXPECT_EQ(messages[1]["result"]["tools"].size(), 14u);

  // With no application running, the call is answered as a failed tool call.
  EXPECT_EQ(messages[2]["id"], 3);
  EXPECT_EQ(messages[2]["result"]["isError"], true);
  // The text of a tool result is itself JSON inside a string, so it has to be parsed a second time
  // before its code can be read.
  auto failure = json::parse(messages[2]["result"]["content"][0]["text"].get<std::string>());
  ASSERT_TRUE(failure);
  EXPECT_EQ((*failure)["code"], 3);
  // A copy of the application running from another bundle on this machine
  // gives the same code with its own sentence.
  EXPECT_TRUE((*failure)["error"] == "Pictrove isn't running. Open it, then try again." ||
              (*failure)["error"] ==
                  "Another copy of Pictrove is running. Use the pictrove tool inside the copy that is open.")
      << (*failure)["error"];
}

TEST(McpProgram, EmptyInputEndsAtOnce) {
  auto run = serve("");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
}

// The link's own folder holds no bundle, so the server can only answer if it follows the link to
// the real file before it looks for `Info.json`.
TEST(McpProgram, FindsItsBundleThroughALink) {
  TemporaryFolder bin;
  std::filesystem::create_symlink(PICTROVE_MCP, bin.path() / "pictrove-mcp");
  auto run = serve(R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\n", (bin.path() / "pictrove-mcp").string());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, R"({"jsonrpc":"2.0","id":1,"result":{}})" "\n");
}

TEST(McpProgram, RefusesToRunOutsideItsBundle) {
  struct Case { const char* name; bool info; std::string identifier; };
  const Case cases[] = {
      {"no information list", false, ""},
      {"another bundle", true, "dev.example.other"},
  };
  for (const auto& c : cases) {
    TemporaryFolder copy;
    std::filesystem::create_directories(copy.path() / "Helpers");
    const auto program = copy.path() / "Helpers" / "pictrove-mcp";
    std::filesystem::copy_file(PICTROVE_MCP, program);
    // The unnamed stream closes at the end of this statement, so the file is complete on disk
    // before the server starts.
    if (c.info) std::ofstream(copy.path() / "Info.json") << R"({"CFBundleIdentifier":")" + c.identifier + "\"}";
    auto run = serve(session, program.string());
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.err, "Use the MCP server inside the Pictrove bundle.\n") << c.name;
    // A full session was sent, so empty output shows that the refusal comes before any message is
    // answered.
    EXPECT_EQ(run.out, "") << c.name;
  }
}

TEST(McpProgram, VersionFallsBackWhenTheBundleHasNone) {
  TemporaryFolder copy;
  std::filesystem::create_directories(copy.path() / "Helpers");
  const auto program = copy.path() / "Helpers" / "pictrove-mcp";
  std::filesystem::copy_file(PICTROVE_MCP, program);
  // The identifier is the right one, so the program runs, but the version is the number 2 and not
  // a string. It then counts as absent and `1.0` is reported.
  std::ofstream(copy.path() / "Info.json") << R"({"CFBundleIdentifier":"dev.lumvik.pictrove","CFBundleShortVersionString":2})";
  auto run = serve(session, program.string());
  ASSERT_EQ(run.status, 0) << run.err;
  auto messages = answers(run.out);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0]["result"]["serverInfo"]["version"], "1.0");
}

TEST(McpProgram, HostileInputGetsErrorsAndNoCallIsLost) {
  // Sent last: its answer shows that the server is still reading after both refused lines.
  const std::string ping = R"({"jsonrpc":"2.0","id":"after","method":"ping"})" "\n";
  // 30,000 levels of arguments, and a line of 2 MB: each refused with an
  // answer, and the server reads on.
  const std::string deep = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_last_capture",)"
                           R"("arguments":{"a":)" + std::string(30000, '[') + std::string(30000, ']') + "}}}\n";
  // `2 << 20` is 2,097,152 characters, about twice the longest message the server accepts.
  const std::string huge = R"({"jsonrpc":"2.0","id":2,"method":"ping","params":{"a":")" + std::string(2 << 20, 'x') +
                           "\"}}\n";
  auto run = serve(deep + huge + ping);
  EXPECT_EQ(run.status, 0) << run.err;
  auto messages = answers(run.out);
  ASSERT_EQ(messages.size(), 3u) << run.out.substr(0, 1000);
  EXPECT_EQ(messages[0]["id"], 1);
  EXPECT_EQ(messages[0]["error"]["code"], -32600);
  EXPECT_EQ(messages[1]["error"]["message"], "Invalid Request: the message is longer than 1 MB");
  EXPECT_EQ(messages[2]["id"], "after");
}

TEST(McpProgram, ThousandsOfCallsUnderAResourceLimitAreAllAnswered) {
#ifdef PICTROVE_SANITIZED
  GTEST_SKIP() << "AddressSanitizer's shadow memory alone is larger than the limit";
#endif
  // Room for the program and a few threads only. (The process limit holds
  // for users other than root.)
  std::string input;
  for (int i = 0; i < 2000; ++i)
    input += R"({"jsonrpc":"2.0","id":)" + std::to_string(i) + R"(,"method":"tools/call","params":{"name":"x"}})" "\n";
  // Limits the address space to 128,000,000 bytes and the user's processes to one, so starting
  // threads is likely to fail while the 2,000 calls come in.
  auto run = serve(input, PICTROVE_MCP, {"--as=128000000", "--nproc=1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::set<int> ids;
  // Answers may come in any order, so the ids are collected in a set and only their number is
  // compared: 0 to 1999 gives 2,000. `error` is looked up only in a message that has no `result`.
  for (const auto& message : answers(run.out)) {
    ids.insert(message["id"].get<int>());
    // A tool result, or the refusal of a call no thread could take.
    EXPECT_TRUE(message.contains("result") || message["error"]["code"] == -32000) << json::dump(message);
  }
  EXPECT_EQ(ids.size(), 2000u);
}

}  // namespace
}  // namespace pictrove
