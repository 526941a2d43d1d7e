/*
 * Drives the agent server the way a helper program does, through files in a temporary folder. A
 * test starts the server, reads the token it published in connection.json, and writes an
 * "<id>.request" file; the server passes the request to the handler, and the answer appears as
 * "<id>.response". The fixture's handler records what it was given and replies at once, or leaves
 * the reply to the test. Waiting runs the Qt event loop, which is when the server gets to work.
 * The last tests also announce a request over the socket first, which decides whether its caller
 * is named.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QTest>

#include "AgentShared/AgentEndpoint.h"
#include "AgentShared/AgentFiles.h"
#include "App/Agents/AgentServer.h"
#include "tests/App/AgentPeer.h"
#include "Core/Agents/AgentConnection.h"
#include "Core/Base/Uuid.h"
#include "tests/Support/LiveQObjects.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as written, so they can be compared exactly. A file that can't be
// opened gives an empty string, which token() relies on when there is no connection file.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Uses lstat, so a link would show its own mode and not its target's. The mask keeps the setuid,
// setgid and sticky bits as well, so a comparison with 0700 also fails if one of those is set. A
// missing path gives 0, as the struct starts zeroed.
unsigned modeOf(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// One call of the handler, copied so that it can be examined after the call has returned. Keeping
// the reply lets a test answer late, twice or not at all.
struct Handled {
  AgentWireRequest request;
  std::optional<std::string> caller;  // its name
  std::function<void(AgentWireResponse)> reply;
};

class AgentServerTest : public ::testing::Test {
 protected:
  // Has to stay the first member: the paths below are built from it in order of declaration, and
  // it is destroyed after them.
  TemporaryFolder root;
  fs::path container = root.path() / "c";
  fs::path control = container / "AgentControl";
  fs::path socket = container / "attest";
  std::vector<Handled> handled;
  // Set to false to keep requests open; the test then answers through handled[i].reply.
  bool answerAtOnce = true;

  // The handler captures the fixture, so the server must not outlive it. Tests hold the server in
  // a local variable, which is gone before the fixture is.
  std::unique_ptr<AgentServer> makeServer(std::vector<fs::path> helpers = {}) {
    auto server = std::make_unique<AgentServer>(AgentServer::Options{control, socket, root.path(), std::move(helpers)});
    server->setHandler([this](const AgentWireRequest& request, const std::optional<AgentCaller>& caller,
                              std::function<void(AgentWireResponse)> reply) {
      // Recorded before replying, so a test that has seen the answer also finds the entry in the
      // list.
      handled.push_back({request, caller ? std::optional(caller->name) : std::nullopt, reply});
      // The answer repeats the first word, such as "done shot", which ties it to its request. A
      // request without words would break front().
      if (answerAtOnce) reply({true, AgentExitCode::ok, "done " + request.arguments.front()});
    });
    return server;
  }

  // Reads the published file anew on each call, so it works only while the server runs. With no
  // readable connection it returns an empty string.
  std::string token() {
    auto connection = AgentConnection::fromJson(json::parse(slurp(control / "connection.json")).value_or(Json()));
    return connection ? connection->token : std::string();
  }

  // The same token and words give the same bytes each time. The announcement tests need this,
  // since they take a digest from one call and write the file from another.
  static std::string requestBytes(const std::string& token, std::vector<std::string> words) {
    return json::dump(AgentWireRequest{token, AgentChannel::commandLine, "cli", std::move(words), "/"}.toJson());
  }

  // writeNew returns an error, so a false value means success. The ASSERT leaves only this
  // function; the calling test goes on and fails later, at its wait.
  void put(const std::string& id, const std::string& bytes) {
    ASSERT_FALSE(AgentFiles::writeNew(control / (id + ".request"), bytes));
  }

  // Gives nothing both when time runs out and when the file holds no valid response. The file is
  // left in place, so a test that uses an id again has to remove the old answer first, or it would
  // read that one.
  std::optional<AgentWireResponse> awaitResponse(const std::string& id, int milliseconds = 5000) {
    const auto path = control / (id + ".response");
    if (!QTest::qWaitFor([&] { return fs::exists(path); }, milliseconds)) return std::nullopt;
    auto value = json::parse(slurp(path));
    return value ? AgentWireResponse::fromJson(*value) : std::nullopt;
  }
};

TEST_F(AgentServerTest, StartMakesTheFolderPrivateAndPublishesTheConnection) {
  // Starts from a folder that others can read and that holds leftovers of an earlier run, so the
  // checks below show that start() repairs both.
  fs::create_directories(control);
  ::chmod(control.c_str(), 0755);
  for (const char* name : {"A.request", "B.response", "C.request.part", "connection.json", "notes.txt"})
    std::ofstream(control / name) << "old";

  auto server = makeServer();
  server->start();
  EXPECT_TRUE(server->isRunning());
  EXPECT_EQ(server->problem(), std::nullopt);
  EXPECT_EQ(modeOf(control), 0700u);
  EXPECT_EQ(modeOf(container), 0700u);
  // A directory iterator has no fixed order, so the names are sorted before they are compared. The
  // request, the response and the partial file are gone; notes.txt, which isn't the link's, stays.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(control)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"connection.json", "notes.txt"}));

  EXPECT_EQ(modeOf(control / "connection.json"), 0600u);
  // Reading valid JSON here also shows that the connection file was replaced, as the leftover held
  // only "old".
  auto connection = AgentConnection::fromJson(*json::parse(slurp(control / "connection.json")));
  ASSERT_TRUE(connection);
  EXPECT_EQ(connection->version, 1);
  EXPECT_EQ(connection->processID, ::getpid());
  // The token is two UUIDs of 36 characters joined without a separator, which makes 72; the next
  // check parses each half.
  EXPECT_EQ(connection->token.size(), 72u);
  EXPECT_TRUE(Uuid::parse(connection->token.substr(0, 36)) && Uuid::parse(connection->token.substr(36)));
  // Compares the token with its own upper-case copy, which fails if it holds a single lower-case
  // letter.
  EXPECT_EQ(connection->token, [&] {
    std::string upper = connection->token;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
  }());

  // The token lives as long as the server: a restart publishes the same one.
  server->start();
  // start() has just been called on a running server, so the comparison at the end covers that as
  // well as the stop and the restart.
  server->stop();
  EXPECT_FALSE(server->isRunning());
  EXPECT_FALSE(fs::exists(control / "connection.json"));
  server->start();
  EXPECT_EQ(token(), connection->token);
}

TEST_F(AgentServerTest, ReportsWhyTheLinkCannotStartAndTriesAgain) {
  // Without any paths in its options the server has nowhere to put its files; it reports this as a
  // problem instead of throwing.
  AgentServer nowhere(AgentServer::Options{});
  nowhere.start();
  EXPECT_EQ(nowhere.problem(),
            "The local agent connection is unavailable in this build. Use a signed copy of Pictrove.");
  EXPECT_FALSE(nowhere.isRunning());

  // A plain file in the folder's place stops the folder from being made even for root, whom
  // missing permissions would not stop.
  std::ofstream(container) << "a file where the container should be";
  auto server = makeServer();
  server->start();
  ASSERT_TRUE(server->problem());
  EXPECT_TRUE(server->problem()->starts_with("The local agent connection couldn't start: ")) << *server->problem();
  EXPECT_FALSE(server->isRunning());

  // With the obstacle gone, the same server object can start, and the old problem has to be
  // cleared by that.
  fs::remove(container);
  server->start();
  EXPECT_TRUE(server->isRunning());
  EXPECT_EQ(server->problem(), std::nullopt);
}

TEST_F(AgentServerTest, HandsEachRequestToTheHandlerAndWritesItsAnswer) {
  auto server = makeServer();
  server->start();
  const std::string upper = Uuid::random().string();
  std::string lower = Uuid::random().string();
  // Request names count in either letter case, and the answer uses the spelling of the request: it
  // is awaited under the lower-case name.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  put(upper, requestBytes(token(), {"last", "--json"}));
  put(lower, requestBytes(token(), {"shot"}));
  put("notes", requestBytes(token(), {"notes"}));

  auto first = awaitResponse(upper);
  auto second = awaitResponse(lower);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, (AgentWireResponse{true, AgentExitCode::ok, "done last"}));
  EXPECT_EQ(second->output, "done shot");
  EXPECT_EQ(modeOf(control / (upper + ".response")), 0600u);
  // A request is removed once it is taken, which is also what frees its name for later use.
  EXPECT_FALSE(fs::exists(control / (upper + ".request")));
  // No announcement was made, so no caller is named.
  ASSERT_EQ(handled.size(), 2u);
  for (const auto& h : handled) EXPECT_EQ(h.caller, std::nullopt);
  // The two requests may be taken in either order, so the entry is found by its first word and not
  // by its position.
  const auto& last = handled[0].request.arguments.front() == "last" ? handled[0] : handled[1];
  EXPECT_EQ(last.request, (AgentWireRequest{token(), AgentChannel::commandLine, "cli", {"last", "--json"}, "/"}));
  // A name that is not a request identifier is not the link's business.
  EXPECT_TRUE(fs::exists(control / "notes.request"));
}

TEST_F(AgentServerTest, AnswersARequestWithAnotherTokenAsExpired) {
  auto server = makeServer();
  server->start();
  const std::string text = Uuid::random().string(), asJson = Uuid::random().string();
  // The right length with the wrong content.
  put(text, requestBytes(std::string(72, 'A'), {"shot"}));
  // The right token with one character added, so a comparison of only the first 72 characters
  // would wrongly accept it.
  put(asJson, requestBytes(token() + "0", {"shot", "--json"}));
  auto one = awaitResponse(text);
  auto two = awaitResponse(asJson);
  ASSERT_TRUE(one && two);
  EXPECT_EQ(*one, (AgentWireResponse{false, AgentExitCode::appNotRunning, "error: The connection expired. Try again."}));
  EXPECT_EQ(two->code, AgentExitCode::appNotRunning);
  auto object = json::parse(two->output);
  ASSERT_TRUE(object);
  // The number is the exit code for appNotRunning as a script sees it. The answer is JSON because
  // the request had --json, which is respected even though its token is refused.
  EXPECT_EQ((*object)["code"], 3);
  EXPECT_EQ((*object)["error"], "The connection expired. Try again.");
  EXPECT_TRUE(handled.empty());
}

TEST_F(AgentServerTest, DeletesUnreadableRequestsAndAnswersOnlyItsOwn) {
  auto server = makeServer();
  server->start();
  const std::string good = requestBytes(token(), {"shot"});
  const fs::path elsewhere = root.path() / "elsewhere.json";
  std::ofstream(elsewhere) << good;

  // A link or a file of another user comes from no helper of ours: nobody
  // waits for its answer.
  struct Case {
    std::string what;
    std::function<void(const fs::path&)> make;
    bool answered = true;
  };
  std::string padded = good;
  // The spaces go before the closing brace, where JSON allows them, so the size is the only thing
  // wrong. For a request of 200 bytes, 32768 + 1 - 200 = 32569 spaces are added.
  padded.insert(padded.size() - 1, std::string(AgentWireRequest::maxBytes + 1 - padded.size(), ' '));
  ASSERT_EQ(padded.size(), AgentWireRequest::maxBytes + 1);
  const Case cases[] = {
      {"a link to a good request", [&](const fs::path& p) { fs::create_symlink(elsewhere, p); }, false},
      {"empty", [&](const fs::path& p) { std::ofstream{p}; }},
      {"32769 bytes", [&](const fs::path& p) { std::ofstream(p) << padded; }},
      {"not JSON", [&](const fs::path& p) { std::ofstream(p) << "shot --json"; }},
      {"not a request", [&](const fs::path& p) { std::ofstream(p) << R"({"token":")" + token() + R"("})"; }},
      {"a folder", [&](const fs::path& p) { fs::create_directory(p); }},
      {"of another user",
       [&](const fs::path& p) {
         // Given away before it appears, as another user's file would be.
         const fs::path outside = root.path() / "foreign.request";
         std::ofstream(outside) << good;
         ASSERT_EQ(::chown(outside.c_str(), 65534, 65534), 0);
         fs::rename(outside, p);
       },
       false},
  };
  for (const auto& c : cases) {
    if (c.what == "of another user" && ::geteuid() != 0) continue;  // needs the right to give a file away
    const std::string id = Uuid::random().string();
    const auto path = control / (id + ".request");
    c.make(path);
    if (c.what == "a folder") {
      // Not a file: read nothing; it stays, since only files are removed.
      QTest::qWait(100);
      server->receive();
      EXPECT_FALSE(awaitResponse(id, 300)) << c.what;
      continue;
    }
    // Calling receive() directly makes the server look at once, so the next check needn't wait for
    // it to notice the file.
    server->receive();
    // symlink_status looks at the link itself. A plain exists() would follow it and report a link
    // left behind as gone if its target had been deleted.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << c.what;
    if (!c.answered) {
      EXPECT_FALSE(awaitResponse(id, 300)) << c.what;
      continue;
    }
    EXPECT_EQ(awaitResponse(id, 300),
              (AgentWireResponse{false, AgentExitCode::failed, "error: Pictrove couldn't read the request. Try again."}))
        << c.what;
  }
  EXPECT_TRUE(handled.empty());
  // Only the link was removed; the file it pointed to is unchanged.
  EXPECT_EQ(slurp(elsewhere), good);
  // The 32768-byte request is still taken.
  std::string largest = good;
  // Padded the same way to exactly maxBytes, so the limit itself is still allowed and one byte
  // more is not.
  largest.insert(largest.size() - 1, std::string(AgentWireRequest::maxBytes - largest.size(), ' '));
  const std::string id = Uuid::random().string();
  put(id, largest);
  EXPECT_TRUE(awaitResponse(id));
}

TEST_F(AgentServerTest, AStoppedLinkDropsTheAnswersStillComing) {
  answerAtOnce = false;
  auto server = makeServer();
  server->start();
  const std::string id = Uuid::random().string();
  put(id, requestBytes(token(), {"shot"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return handled.size() == 1; }, 5000));
  server->stop();
  EXPECT_FALSE(fs::exists(control / "connection.json"));
  // The handler may still hold a reply after stop(), so calling it then has to be harmless and
  // leave no file behind.
  handled[0].reply({true, AgentExitCode::ok, "late"});
  EXPECT_FALSE(fs::exists(control / (id + ".response")));
}

TEST_F(AgentServerTest, ARequestNameBeingHandledWaitsForItsAnswer) {
  answerAtOnce = false;
  auto server = makeServer();
  server->start();
  const std::string id = Uuid::random().string();
  put(id, requestBytes(token(), {"first"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return handled.size() == 1; }, 5000));
  // The name is free again because the first request's file was removed when it was taken, though
  // its answer is still to come.
  put(id, requestBytes(token(), {"second"}));
  // Long enough for the server to notice the second file; it has to leave it where it is.
  QTest::qWait(200);
  EXPECT_TRUE(fs::exists(control / (id + ".request")));
  EXPECT_EQ(handled.size(), 1u);

  handled[0].reply({true, AgentExitCode::ok, "first answered"});
  // A reply counts once. The second call must not replace the answer already written.
  handled[0].reply({true, AgentExitCode::ok, "answered twice"});
  EXPECT_EQ(awaitResponse(id)->output, "first answered");
  // Takes the answer away as its helper would.
  fs::remove(control / (id + ".response"));
  // Once that answer is written, the request that waited is taken.
  ASSERT_TRUE(QTest::qWaitFor([&] { return handled.size() == 2; }, 5000));
  EXPECT_EQ(handled[1].request.arguments.front(), "second");
}

TEST_F(AgentServerTest, AnAnswerNobodyTakesIsRemovedAfterAWhile) {
  // The last option is how long an answer may lie unread, cut to 300 ms here so that the test
  // needn't wait long.
  AgentServer server(AgentServer::Options{control, socket, root.path(), {}, std::chrono::milliseconds(300)});
  server.setHandler([](const AgentWireRequest&, const std::optional<AgentCaller>&,
                       std::function<void(AgentWireResponse)> reply) { reply({true, AgentExitCode::ok, "late"}); });
  server.start();
  // Its helper gave up: nobody reads or removes the answer.
  const std::string id = Uuid::random().string();
  put(id, requestBytes(token(), {"last"}));
  ASSERT_TRUE(awaitResponse(id));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !fs::exists(control / (id + ".response")); }, 5000));
}

TEST_F(AgentServerTest, AbandonedAnswersKeepNothingEachAndExpireByTheirOwnDate) {
  // A life long enough that a loaded machine still tells the reused answer's
  // end from the others'.
  AgentServer server(AgentServer::Options{control, socket, root.path(), {}, std::chrono::milliseconds(2000)});
  server.setHandler([](const AgentWireRequest& request, const std::optional<AgentCaller>&,
                       std::function<void(AgentWireResponse)> reply) {
    reply({true, AgentExitCode::ok, request.arguments.front()});
  });
  server.start();
  // Waits only until the answer exists and leaves it unread, like a helper that gave up.
  auto ask = [&](const std::string& id, const std::string& word) {
    put(id, requestBytes(token(), {word}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(control / (id + ".response")); }, 5000)) << word;
  };
  // Whatever the server makes once, on its first request, exists before the counting starts and so
  // isn't counted.
  ask(Uuid::random().string(), "warm-up");
  // Many helpers that gave up: their answers wait to expire, and keep no
  // object alive each while they wait.
  std::vector<std::string> abandoned;
  {
    LiveQObjects objects;
    for (int i = 0; i < 40; ++i) {
      abandoned.push_back(Uuid::random().string());
      ask(abandoned.back(), "abandoned");
    }
    // A timer or other object for each waiting answer would bring this to 40 or more; the limit of
    // 2 leaves room for a shared one.
    EXPECT_LE(objects.balance(), 2);
  }
  // A name used again halfway through the first answers' life: its new
  // answer outlives them.
  QTest::qWait(1000);
  // Answers live for 2000 ms. The first ones end about 2000 ms after they were written, and this
  // one, written some 1000 ms later, at about 3000 ms.
  const std::string reused = abandoned.front();
  // Without this the old answer would satisfy the wait in ask() at once, before the new one was
  // written.
  fs::remove(control / (reused + ".response"));
  ask(reused, "again");
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return std::none_of(abandoned.begin() + 1, abandoned.end(),
                            [&](const std::string& id) { return fs::exists(control / (id + ".response")); });
      },
      5000));
  // The others have expired and this one is still there with its new word. If the date were tied
  // to the name alone, the first answer's date would have removed it.
  EXPECT_NE(slurp(control / (reused + ".response")).find("again"), std::string::npos);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !fs::exists(control / (reused + ".response")); }, 5000));
}

TEST_F(AgentServerTest, RequestsAreAnsweredWhileAnAlertWaitsForThePerson) {
  AgentServer server(AgentServer::Options{control, socket, root.path(), {}});
  const std::string first = Uuid::random().string(), second = Uuid::random().string();
  server.setHandler([&](const AgentWireRequest& request, const std::optional<AgentCaller>&,
                        std::function<void(AgentWireResponse)> reply) {
    // The handler is entered again for the second request while the first call is still inside
    // alert.exec() below.
    if (request.arguments.front() != "first") return reply({true, AgentExitCode::ok, "second"});
    put(second, requestBytes(token(), {"second"}));
    // A modal alert runs a nested loop like this one until it is answered.
    QEventLoop alert;
    QTimer check;
    check.callOnTimeout([&] {
      if (fs::exists(control / (second + ".response"))) alert.quit();
    });
    check.start(10);
    // Ends the loop if the second answer never comes, so the first is then answered with "alone"
    // and the test fails by its text instead of hanging.
    QTimer::singleShot(5000, &alert, &QEventLoop::quit);
    alert.exec();
    reply({true, AgentExitCode::ok, fs::exists(control / (second + ".response")) ? "after second" : "alone"});
  });
  server.start();
  put(first, requestBytes(token(), {"first"}));
  // Longer than the 5000 ms limit of the nested loop, so that "alone" can still arrive and be
  // reported.
  auto response = awaitResponse(first, 10000);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->output, "after second");
}

TEST_F(AgentServerTest, WithoutAHandlerTheAnswerSaysPictroveIsQuitting) {
  AgentServer server(AgentServer::Options{control, socket, root.path(), {}});
  // No handler was set, so the server has to answer by itself; a helper would otherwise wait for
  // nothing.
  server.start();
  const std::string id = Uuid::random().string();
  put(id, requestBytes(token(), {"shot", "--json"}));
  auto response = awaitResponse(id);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->code, AgentExitCode::failed);
  EXPECT_EQ((*json::parse(response->output))["error"], "Pictrove is quitting.");
}

TEST_F(AgentServerTest, AProgramThatIsNotOurHelperIsNotNamed) {
  // Our helpers are the bundle's; the interpreter is not one of them.
  auto server = makeServer(AgentAttestation::helpersOf(PICTROVE_BUNDLE));
  server->start();
  ASSERT_TRUE(fs::exists(socket));
  // Only the user may connect to the socket.
  EXPECT_EQ(modeOf(socket) & 0777, 0600u);
  const std::string id = Uuid::random().string();
  const std::string bytes = requestBytes(token(), {"shot"});
  // An announcement is one line: the request's id, a space and the digest of its bytes. This one
  // is turned down because of the program that sent it, yet the request that follows is answered
  // all the same, only without a caller.
  EXPECT_FALSE(announce(socket, id + " " + AgentEndpoint::digest(bytes) + "\n"));
  put(id, bytes);
  ASSERT_TRUE(awaitResponse(id));
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0].caller, std::nullopt);
}

TEST_F(AgentServerTest, AHelpersAnnouncementNamesItsCallerForThatRequestOnly) {
  // The interpreter stands in for our helper here; the test program runs it.
  auto server = makeServer({python()});
  server->start();
  auto bytes = [&](const char* word) { return requestBytes(token(), {word}); };
  const std::string one = Uuid::random().string(), two = Uuid::random().string(), three = Uuid::random().string(),
                    four = Uuid::random().string();
  // Announcements are made before the files are written, so that the server already knows them
  // when it takes the requests.
  EXPECT_TRUE(announce(socket, one + " " + AgentEndpoint::digest(bytes("one")) + "\n"));
  // Through a shell that stays between them: the shell is walked past.
  EXPECT_TRUE(announce(socket, two + " " + AgentEndpoint::digest(bytes("two")) + "\n", "/bin/sh"));
  // Announced, but the file holds other bytes.
  EXPECT_TRUE(announce(socket, three + " " + AgentEndpoint::digest(bytes("one")) + "\n"));
  put(one, bytes("one"));
  put(two, bytes("two"));
  put(three, bytes("three"));
  put(four, bytes("four"));
  for (const auto& id : {one, two, three, four}) ASSERT_TRUE(awaitResponse(id));
  // Keyed by the request's word, because the order in which the four are handled isn't fixed.
  // "three" was announced with the digest of "one", so it is answered but not named.
  std::map<std::string, bool> named;
  for (const auto& h : handled) named[h.request.arguments.front()] = namesOwnProgram(h.caller);
  const std::map<std::string, bool> expected{{"one", true}, {"two", true}, {"three", false}, {"four", false}};
  EXPECT_EQ(named, expected);
  // Stricter than the map, which can't tell a missing name from a wrong one: a caller is either
  // absent or the test program. The name is printed only on failure, when there is one.
  for (const auto& h : handled) EXPECT_TRUE(!h.caller || namesOwnProgram(h.caller)) << *h.caller;

  // An announcement names one request: the same name again gets no caller.
  fs::remove(control / (one + ".response"));
  // The id and bytes are those announced before, so only the announcement being used up can
  // explain the missing caller.
  put(one, bytes("one"));
  ASSERT_TRUE(awaitResponse(one));
  EXPECT_EQ(handled.back().caller, std::nullopt);
}

}  // namespace
}  // namespace pictrove
