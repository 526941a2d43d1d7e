#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "AgentShared/AgentFiles.h"
#include "AgentShared/ProcessInfo.h"
#include "Core/Agents/AgentConnection.h"
#include "Core/Agents/AgentWireRequest.h"
#include "Core/Base/Json.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/Support/PrivateEnvironment.h"
#include "tests/Support/ProgramRun.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path builtBundle = PICTROVE_LINK_BUNDLE;

// A bundle of the test's own, so that tests running side by side never see
// each other's application as a copy of theirs.
void copyBundle(const fs::path& to) {
  fs::create_directories(to / "Helpers");
  for (const char* file : {"Info.json", "Pictrove", "Helpers/pictrove", "Helpers/pictrove-mcp"}) {
    std::error_code error;
    fs::create_hard_link(builtBundle / file, to / file, error);
    if (error) fs::copy_file(builtBundle / file, to / file);
  }
}


// A private home and XDG folders beside the runtime folder given.
std::vector<std::string> environmentWith(const fs::path& runtime) {
  return privateEnvironment(runtime / "private", runtime);
}

pid_t spawn(const fs::path& program, const std::vector<std::string>& words, const std::vector<std::string>& environment,
            const fs::path& directory, const fs::path& out, const fs::path& err) {
  std::vector<char*> envp;
  for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  return startProgram(program, words, directory, out, err, envp.data());
}

struct ToolRun {
  int status = -1;
  std::string out, err;
  std::chrono::milliseconds took{};
};

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Whether the process holds a watch of file changes (the folder's, for answers).
bool holdsAWatch(pid_t pid) {
  for (const auto& entry : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd")) {
    std::error_code error;
    if (fs::read_symlink(entry.path(), error).string() == "anon_inode:inotify") return true;
  }
  return false;
}

class AgentLinkTest : public ::testing::Test {
 protected:
  TemporaryFolder runtime;
  TemporaryFolder scratch;
  fs::path bundle = scratch.path() / "Bundle";
  fs::path tool = bundle / "Helpers" / "pictrove";
  fs::path control = runtime.path() / "K4TQ9ZV7MX.dev.lumvik.pictrove.agent" / "AgentControl";
  pid_t app = -1;

  void SetUp() override { copyBundle(bundle); }
  void TearDown() override { quitApp(); }

  void launchApp(const std::vector<std::string>& words = {}, fs::path from = {}, fs::path runtimeFolder = {}) {
    if (from.empty()) from = bundle;
    if (runtimeFolder.empty()) runtimeFolder = runtime.path();
    app = spawn(from / "Pictrove", words, environmentWith(runtimeFolder), "/", scratch.path() / "app.out",
                scratch.path() / "app.err");
    ASSERT_GT(app, 0);
    ASSERT_TRUE(waitFor([&] { return slurp(scratch.path() / "app.out") == "ready\n"; }))
        << slurp(scratch.path() / "app.err");
  }
  void launchLinkedApp() {
    launchApp();
    ASSERT_TRUE(fs::exists(control / "connection.json"));
  }
  void quitApp() {
    if (app <= 0) return;
    ::kill(app, SIGKILL);
    ::waitpid(app, nullptr, 0);
    app = -1;
  }

  ToolRun run(const std::vector<std::string>& words, fs::path program = {}, const fs::path& directory = "/",
              const std::vector<std::string>& moreEnvironment = {}) {
    if (program.empty()) program = tool;
    const auto started = std::chrono::steady_clock::now();
    const auto out = scratch.path() / "out", err = scratch.path() / "err";
    ToolRun result;
    std::vector<std::string> environment = environmentWith(runtime.path());
    environment.insert(environment.end(), moreEnvironment.begin(), moreEnvironment.end());
    pid_t pid = spawn(program, words, environment, directory, out, err);
    if (pid > 0) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    result.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    result.out = slurp(out);
    result.err = slurp(err);
    return result;
  }

  std::vector<std::string> leftovers() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(control))
      if (entry.path().filename() != "connection.json") names.push_back(entry.path().filename().string());
    return names;
  }
};

// A waiting helper the application can't tell of its answer watches the
// folder for answers moved in: a request put in place must not look like
// one, or each request wakes all of them. It
// still appears whole, private, and never over a file already there.
TEST(AgentFiles, ARequestPutInPlaceWakesNoneWaitingForAnAnswer) {
  TemporaryFolder folder;
  auto watch = [&](std::uint32_t mask) {
    int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(::inotify_add_watch(fd, folder.path().c_str(), mask), 0);
    return fd;
  };
  auto names = [](int fd) {
    std::vector<std::string> seen;
    AgentFiles::eventsName(fd, [&](std::string_view name) {
      seen.emplace_back(name);
      return false;
    });
    return seen;
  };
  const int answers = watch(IN_MOVED_TO), created = watch(IN_CREATE);
  const fs::path request = folder.path() / "1B4E28BA-2FA1-11D2-883F-0016D3CCA427.request";

  ASSERT_FALSE(AgentFiles::writeNew(request, R"({"token":"a"})"));
  EXPECT_EQ(slurp(request), R"({"token":"a"})");
  EXPECT_EQ(fs::status(request).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  pollfd entry{answers, POLLIN, 0};
  EXPECT_EQ(::poll(&entry, 1, 0), 0) << "a request woke those waiting for answers";
  EXPECT_EQ(names(created), (std::vector<std::string>{request.filename().string() + ".part", request.filename().string()}));

  EXPECT_EQ(AgentFiles::writeNew(request, R"({"token":"b"})"), std::errc::file_exists);
  EXPECT_EQ(slurp(request), R"({"token":"a"})");
  for (const auto& left : fs::directory_iterator(folder.path())) EXPECT_EQ(left.path(), request);
  ::close(answers);
  ::close(created);
}

TEST_F(AgentLinkTest, TheToolGetsTheAnswerAndItsCallerIsNamed) {
  launchLinkedApp();
  const fs::path folder = scratch.path() / "work";
  fs::create_directory(folder);
  const std::string self = fs::canonical("/proc/self/exe").string();

  auto direct = run({"last", "--json"}, tool, folder);
  ASSERT_EQ(direct.status, 0) << direct.err;
  auto echo = json::parse(direct.out);
  ASSERT_TRUE(echo) << direct.out;
  EXPECT_EQ((*echo)["caller"], self);
  EXPECT_EQ((*echo)["mayBeRemembered"], true);
  EXPECT_EQ((*echo)["words"], Json::array({"last", "--json"}));
  EXPECT_EQ((*echo)["workingDirectory"], folder.string());
  EXPECT_EQ((*echo)["channel"], "cli");
  EXPECT_EQ((*echo)["client"], "cli");
  EXPECT_TRUE(leftovers().empty());

  // Through a shell, and through a link to the tool on the PATH: the shell
  // is walked past and the link leads to the same bundle.
  fs::create_symlink(tool, scratch.path() / "pictrove");
  auto viaShell = run({"-c", "\"$@\"; :", "sh", (scratch.path() / "pictrove").string(), "last"}, "/bin/sh");
  ASSERT_EQ(viaShell.status, 0) << viaShell.err;
  EXPECT_EQ((*json::parse(viaShell.out))["caller"], self);
  EXPECT_TRUE(leftovers().empty());
}

// A real interpreter that rewrote its command line to claim the script of an
// agent the person trusts is named for what it is, and no answer may be
// remembered for it.
TEST_F(AgentLinkTest, AScriptThatRenamesItselfIsNamedAsTheInterpreterItIs) {
  launchLinkedApp();
  const fs::path aider = scratch.path() / ".local" / "bin" / "aider";
  fs::create_directories(aider.parent_path());
  std::ofstream(aider) << "#!/usr/bin/python3\nprint('aider')\n";
  const fs::path python = fs::canonical("/usr/bin/python3");
  auto renamed = run({PICTROVE_TESTS_SOURCE "/Support/renamed_agent.py", aider.string(), "--", tool.string(), "last",
                      "--json"},
                     python);
  ASSERT_EQ(renamed.status, 0) << renamed.err;
  const auto lineEnd = renamed.out.find('\n');
  ASSERT_NE(lineEnd, std::string::npos) << renamed.out;
  ASSERT_EQ(renamed.out.substr(0, lineEnd), aider.string()) << "its command line claims the script";
  auto echo = json::parse(renamed.out.substr(lineEnd + 1));
  ASSERT_TRUE(echo) << renamed.out;
  EXPECT_EQ((*echo)["caller"], python.string() + " running a script");
  EXPECT_EQ((*echo)["mayBeRemembered"], false);
  EXPECT_EQ(renamed.out.find("aider", lineEnd), std::string::npos) << renamed.out;
}

// The loader this test's own program was started by.
fs::path loaderOfThisProgram() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const auto slash = line.find('/');
    if (slash != std::string::npos && fs::path(line.substr(slash)).filename().string().starts_with("ld-linux"))
      return fs::canonical(line.substr(slash));
  }
  return {};
}

// A native agent of the person's own, copied to `name` in a folder of the test's.
fs::path standInAgent(const fs::path& folder, const std::string& name) {
  fs::create_directories(folder);
  const fs::path copy = folder / name;
  fs::copy_file(PICTROVE_STAND_IN_AGENT, copy, fs::copy_options::overwrite_existing);
  return copy;
}

// Programs that run code they are handed, started from their real files:
// each is named for what it is and never has an answer remembered, whatever
// its name; the loader is caught by what its file is.
TEST_F(AgentLinkTest, ProgramsThatRunCodeHandedToThemAreNeverRemembered) {
  launchLinkedApp();
  const fs::path loader = loaderOfThisProgram();
  ASSERT_FALSE(loader.empty());
  const fs::path agent = standInAgent(scratch.path() / "bin", "agent");
  const fs::path tcl = scratch.path() / "run.tcl";
  std::ofstream(tcl) << "exec {*}$argv >@ stdout\n";
  const fs::path busyboxNamedSh = scratch.path() / "busybox-copy" / "sh";
  fs::create_directories(busyboxNamedSh.parent_path());
  fs::copy_file("/usr/bin/busybox", busyboxNamedSh);
  struct Case {
    fs::path program;
    std::vector<std::string> words;
    std::string caller;
  };
  const std::string t = tool.string();
  const Case cases[] = {
      {"/usr/bin/busybox", {"sh", "-c", "\"$@\"; :", "sh", t, "last", "--json"}, "/usr/bin/busybox running a script"},
      {"/usr/bin/gawk", {"BEGIN { exit system(ARGV[1]) }", "'" + t + "' last --json"},
       "/usr/bin/gawk running a script"},
      {"/usr/bin/tclsh8.6", {tcl.string(), t, "last", "--json"}, "/usr/bin/tclsh8.6 running a script"},
      {"/usr/bin/gjs",
       {"-c", "imports.gi.Gio.Subprocess.new(ARGV, imports.gi.Gio.SubprocessFlags.NONE).wait(null)", t, "last",
        "--json"},
       "/usr/bin/gjs-console running a script"},
      // The loader handed a program that would be remembered on its own.
      {loader, {agent.string(), t, "last", "--json"}, loader.string() + " running a program it was handed"},
      // A copy of the system's busybox in a folder of the person's, named as
      // the shell it runs: neither walked past nor remembered.
      {busyboxNamedSh, {"-c", "\"$@\"; :", "sh", t, "last", "--json"}, busyboxNamedSh.string() + " running a script"},
  };
  for (const Case& c : cases) {
    auto ran = run(c.words, c.program);
    ASSERT_EQ(ran.status, 0) << c.program << "\n" << ran.err << ran.out;
    auto echo = json::parse(ran.out);
    ASSERT_TRUE(echo) << c.program << ": " << ran.out;
    EXPECT_EQ((*echo)["caller"], c.caller) << c.program;
    EXPECT_EQ((*echo)["mayBeRemembered"], false) << c.program;
  }
  // The same agent on its own holds only its own code.
  auto direct = run({t, "last", "--json"}, agent);
  ASSERT_EQ(direct.status, 0) << direct.err;
  EXPECT_EQ((*json::parse(direct.out))["caller"], agent.string());
  EXPECT_EQ((*json::parse(direct.out))["mayBeRemembered"], true);
}

// Only the system's own shells and launchers are walked past: a program
// merely named like one is the caller itself, so it never stands in for the
// program that started it (this test's, whose answer would then be its).
TEST_F(AgentLinkTest, OnlyTheSystemsOwnShellsAndLaunchersAreWalkedPast) {
  launchLinkedApp();
  const std::string self = fs::canonical("/proc/self/exe").string();
  const std::string t = tool.string();
  for (const char* name : {"sh", "env", "timeout", "bash"}) {
    const fs::path named = standInAgent(scratch.path() / name, name);
    auto ran = run({t, "last", "--json"}, named);
    ASSERT_EQ(ran.status, 0) << name << ran.err;
    EXPECT_EQ((*json::parse(ran.out))["caller"], named.string()) << name;
  }
  for (const auto& [program, words] :
       std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"/bin/sh", {"-c", "\"$@\"; :", "sh", t, "last", "--json"}},
           {"/usr/bin/bash", {"-c", "\"$@\"; :", "sh", t, "last", "--json"}},
           {"/usr/bin/timeout", {"30", t, "last", "--json"}},
           {"/usr/bin/env", {"A=1", "/usr/bin/nice", "/usr/bin/timeout", "30", t, "last", "--json"}}}) {
    auto ran = run(words, program);
    ASSERT_EQ(ran.status, 0) << program << ran.err;
    EXPECT_EQ((*json::parse(ran.out))["caller"], self) << program;
  }
}

// A preloaded library that blanked its own environment entry still shows in
// the caller's memory map, and nothing is remembered for it.
TEST_F(AgentLinkTest, ALibraryFromOutsideTheSystemsFoldersIsNeverRemembered) {
  launchLinkedApp();
  const fs::path agent = standInAgent(scratch.path() / "bin", "agent");
  const std::string preload = "LD_PRELOAD=" + std::string(PICTROVE_BLANKING_PRELOAD);
  // It does hide: what the agent's own environment shows holds no LD_PRELOAD.
  auto shown = run({"/usr/bin/env"}, agent, "/", {preload});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out.find("LD_PRELOAD"), std::string::npos) << shown.out;

  auto ran = run({tool.string(), "last", "--json"}, agent, "/", {preload});
  ASSERT_EQ(ran.status, 0) << ran.err;
  auto echo = json::parse(ran.out);
  ASSERT_TRUE(echo) << ran.out;
  EXPECT_EQ((*echo)["caller"], agent.string() + " with code from " + fs::canonical(PICTROVE_BLANKING_PRELOAD).string());
  EXPECT_EQ((*echo)["mayBeRemembered"], false);
}

TEST_F(AgentLinkTest, RequestsUpTo32768BytesAreSent) {
  launchLinkedApp();
  const auto connection = AgentConnection::fromJson(*json::parse(slurp(control / "connection.json")));
  ASSERT_TRUE(connection);
  const fs::path sender = bundle / "Helpers" / "pictrove-mcp";
  // The word that makes the encoded request exactly `size` bytes long.
  auto wordFor = [&](std::size_t size, std::vector<std::string> words = {""}) {
    AgentWireRequest request{connection->token, AgentChannel::mcp, "raw", std::move(words), "/"};
    const std::size_t bare = json::dump(request.toJson()).size();
    return std::string(size - bare, 'w');
  };
  auto largest = run({wordFor(32768)}, sender);
  EXPECT_EQ(largest.status, 0) << largest.err;
  auto echo = json::parse(largest.out);
  ASSERT_TRUE(echo);
  EXPECT_EQ((*echo)["channel"], "mcp");
  EXPECT_EQ((*echo)["client"], "raw");
  EXPECT_EQ((*echo)["caller"], fs::canonical("/proc/self/exe").string());

  auto tooLarge = run({wordFor(32769)}, sender);
  EXPECT_EQ(tooLarge.status, 2);
  EXPECT_EQ(tooLarge.err, "error: The request is too large.\n");
  auto tooLargeJson = run({wordFor(32769, {"", "--json"}), "--json"}, sender);
  EXPECT_EQ(tooLargeJson.status, 2);
  EXPECT_EQ(tooLargeJson.err, R"({"code":2,"error":"The request is too large."})" "\n");
  EXPECT_TRUE(leftovers().empty());
}

// An answer past the cap ends the wait with a sentence instead of filling
// the helper's memory.
TEST_F(AgentLinkTest, AnAnswerPastTheCapEndsTheWaitWithASentence) {
  launchLinkedApp();
  auto result = run({"history", "search", "huge"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "error: Pictrove's answer was larger than 16 MB, so it wasn't read.\n");
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(AgentLinkTest, AToolOutsideTheBundleRefusesToSend) {
  launchLinkedApp();
  const auto copy = scratch.path() / "pictrove";
  fs::copy_file(tool, copy);
  auto result = run({"last"}, copy);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "error: Run the pictrove tool that comes inside the Pictrove bundle.\n");
}

TEST_F(AgentLinkTest, AnUntrustedConnectionFileMeansAgentsIsOff) {
  launchApp({"--off"});
  fs::create_directories(control);
  ::chmod(control.c_str(), 0700);
  AgentConnection good{1, app, bundle.string(), std::string(72, 'A')};
  auto text = [](const AgentConnection& c) { return json::dump(c.toJson()); };
  const auto goodFile = scratch.path() / "good.json";
  std::ofstream(goodFile) << text(good);
  ::chmod(goodFile.c_str(), 0600);

  struct Case {
    std::string what;
    std::function<void(const fs::path&)> make;
  };
  AgentConnection v2 = good, shortToken = good, otherProcess = good;
  v2.version = 2;
  shortToken.token = std::string(31, 'A');
  otherProcess.processID = ::getpid();
  const Case cases[] = {
      {"none", [](const fs::path&) {}},
      {"mode 0640", [&](const fs::path& p) { std::ofstream(p) << text(good); ::chmod(p.c_str(), 0640); }},
      {"4096 bytes",
       [&](const fs::path& p) {
         std::string padded = text(good);
         padded.insert(padded.size() - 1, std::string(4096 - padded.size(), ' '));
         std::ofstream(p) << padded;
         ::chmod(p.c_str(), 0600);
       }},
      {"a link to a good file", [&](const fs::path& p) { fs::create_symlink(goodFile, p); }},
      {"version 2", [&](const fs::path& p) { std::ofstream(p) << text(v2); ::chmod(p.c_str(), 0600); }},
      {"a short token", [&](const fs::path& p) { std::ofstream(p) << text(shortToken); ::chmod(p.c_str(), 0600); }},
      {"another process",
       [&](const fs::path& p) { std::ofstream(p) << text(otherProcess); ::chmod(p.c_str(), 0600); }},
  };
  for (const auto& c : cases) {
    const auto file = control / "connection.json";
    fs::remove(file);
    c.make(file);
    auto result = run({"last"});
    EXPECT_EQ(result.status, 4) << c.what;
    EXPECT_EQ(result.err, "error: Agents is off. Turn it on in Pictrove Settings, Agents.\n") << c.what;
  }
}

TEST_F(AgentLinkTest, NoApplicationMeansNotRunning) {
  auto result = run({"last", "--json"});
  EXPECT_EQ(result.status, 3);
  auto error = json::parse(result.err);
  ASSERT_TRUE(error) << result.err;
  EXPECT_EQ((*error)["code"], 3);
}

TEST_F(AgentLinkTest, ACopyStartedForAnotherSessionIsNotRunningHere) {
  // Same bundle, another runtime folder: its link can't be reached from here.
  TemporaryFolder elsewhere;
  launchApp({"--off"}, {}, elsewhere.path());
  auto result = run({"last"});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, "error: Pictrove isn't running. Open it, then try again.\n");
}

TEST_F(AgentLinkTest, ACopyRunningFromAnotherBundleIsNotOurs) {
  const auto other = scratch.path() / "Other";
  copyBundle(other);
  launchApp({}, other);
  auto result = run({"last"});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err,
            "error: Another copy of Pictrove is running. Use the pictrove tool inside the copy that is open.\n");
  // The copy's own tool reaches it.
  auto own = run({"last"}, other / "Helpers" / "pictrove");
  EXPECT_EQ(own.status, 0) << own.err;
}

TEST_F(AgentLinkTest, ProgramsReplacedWhileRunningStillReachEachOther) {
  launchLinkedApp();
  // An upgrade writes new programs beside the old ones and moves them in:
  // the running application's program then reads as "... (deleted)".
  auto replace = [&](const fs::path& program) {
    const fs::path fresh = program.string() + ".new";
    fs::copy_file(program, fresh);
    fs::rename(fresh, program);
  };
  replace(bundle / "Pictrove");
  auto tool = run({"last"});
  EXPECT_EQ(tool.status, 0) << tool.err;

  // A helper that outlives its own replacement, like an MCP server running
  // for a whole session, sends a request after the upgrade.
  const fs::path sender = bundle / "Helpers" / "pictrove-mcp";
  const fs::path gate = scratch.path() / "gate";
  ::mkfifo(gate.c_str(), 0600);
  const auto out = scratch.path() / "sender.out", err = scratch.path() / "sender.err";
  auto environment = environmentWith(runtime.path());
  environment.push_back("PICTROVE_TEST_WAIT=" + gate.string());
  pid_t waiting = spawn(sender, {"last"}, environment, "/", out, err);
  ASSERT_GT(waiting, 0);
  // posix_spawn returns once the program runs.
  ASSERT_EQ(fs::read_symlink("/proc/" + std::to_string(waiting) + "/exe"), sender);
  replace(sender);
  std::ofstream(gate) << "go\n";
  int status = 0;
  ::waitpid(waiting, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(err);
  EXPECT_EQ(json::parse(slurp(out)).value_or(Json())["caller"], fs::canonical("/proc/self/exe").string());
}

// Tools waiting side by side each take their own answer as the others'
// arrive, and one still waiting takes none of theirs. The application tells
// each of its own answer: none watches the folder, which would wake them all
// at every answer.
TEST_F(AgentLinkTest, ToolsAskingAtOnceEachGetTheirOwnAnswer) {
  launchLinkedApp();
  const auto environment = environmentWith(runtime.path());
  const fs::path hungOut = scratch.path() / "hung.out", hungErr = scratch.path() / "hung.err";
  pid_t hung = spawn(tool, {"history", "search", "hang"}, environment, "/", hungOut, hungErr);
  ASSERT_GT(hung, 0);

  constexpr int tools = 16;
  std::vector<pid_t> pids;
  for (int i = 0; i < tools; ++i) {
    const std::string n = std::to_string(i);
    pids.push_back(spawn(tool, {"history", "search", "word" + n}, environment, "/", scratch.path() / ("out" + n),
                         scratch.path() / ("err" + n)));
    ASSERT_GT(pids.back(), 0);
  }
  for (int i = 0; i < tools; ++i) {
    const std::string n = std::to_string(i);
    int status = 0;
    ::waitpid(pids[std::size_t(i)], &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(scratch.path() / ("err" + n));
    auto echo = json::parse(slurp(scratch.path() / ("out" + n)));
    ASSERT_TRUE(echo) << slurp(scratch.path() / ("out" + n));
    EXPECT_EQ((*echo)["words"], Json::array({"history", "search", "word" + n}));
  }

  int status = 0;
  EXPECT_EQ(::waitpid(hung, &status, WNOHANG), 0) << slurp(hungOut);
  EXPECT_FALSE(holdsAWatch(hung));
  quitApp();
  ::waitpid(hung, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << slurp(hungErr);
  EXPECT_EQ(slurp(hungOut), "");
}

TEST_F(AgentLinkTest, AWaitingToolNoticesTheApplicationQuit) {
  launchLinkedApp();
  std::thread killer([&] {
    std::this_thread::sleep_for(500ms);
    ::kill(app, SIGKILL);
  });
  auto result = run({"history", "search", "hang"});
  killer.join();
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, "error: Pictrove quit before it answered.\n");
  // Noticed, not waited out: the answer limit is minutes (a busy machine can
  // take a few seconds to start the tool).
  EXPECT_LT(result.took, 15s);
  EXPECT_TRUE(leftovers().empty());
}

// The parent and the start come from one line of /proc that begins with the
// program's name, which may hold spaces and parentheses like the fields
// after it.
TEST(ProcessInfo, ReadsTheParentAndTheStartPastANameLikeTheFields) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::prctl(PR_SET_NAME, ") S 1 (2) 3");
    char byte = 1;
    [[maybe_unused]] auto n = ::write(ready[1], &byte, 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  auto status = ProcessInfo::status(child);
  auto own = ProcessInfo::status(::getpid());
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_TRUE(status && own);
  EXPECT_EQ(status->parent, ::getpid());
  EXPECT_EQ(own->parent, ::getppid());
  EXPECT_GE(status->startTime, own->startTime);
  EXPECT_EQ(ProcessInfo::startTime(::getpid()), own->startTime);
  EXPECT_FALSE(ProcessInfo::status(child));
}

}  // namespace
}  // namespace pictrove
