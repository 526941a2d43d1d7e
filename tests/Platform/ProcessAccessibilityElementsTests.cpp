// The accessibility reader process as the application drives it: what
// crosses the wire comes back as it went, and a reader that is missing,
// stalls, talks nonsense or dies never holds up or breaks a call.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

#include "Platform/Fake/FakeAccessibilityElements.h"
#include "Platform/Linux/Accessibility/AccessibilityElementsWire.h"
#include "Platform/Linux/Accessibility/ProcessAccessibilityElements.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;
namespace Wire = AccessibilityElementsWire;
using Field = SecureInput::FocusedField;
using Clock = std::chrono::steady_clock;

// Readers are started with this process's environment: it gets a home and
// XDG folders of the test's own, and no accessibility bus or display to find.
class ReaderProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                             "XDG_RUNTIME_DIR"}) {
      fs::path place = folder.path() / name;
      fs::create_directories(place);
      ::setenv(name, place.c_str(), 1);
    }
    ::chmod((folder.path() / "XDG_RUNTIME_DIR").c_str(), 0700);
    ::unsetenv("AT_SPI_BUS_ADDRESS");
    ::unsetenv("DISPLAY");
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (folder.path() / "no-bus").string()).c_str(), 1);
  }

  // A reader made of a shell script.
  fs::path script(const std::string& body) {
    // The counter gives each script of a test its own file (reader1, reader2), so starting another
    // reader doesn't rewrite a script that may still be running.
    fs::path file = folder.path() / ("reader" + std::to_string(++scripts));
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(file, fs::perms::owner_all);
    return file;
  }

  TemporaryFolder folder;
  int scripts = 0;
};

// No process is started here: Wire::answer plays the reader's side and the Value functions the
// application's, with the fake elements between them. The test keeps a pointer to the fake's
// state, so it can compare answers with what it put in.
TEST(AccessibilityElementsWire, EveryCallsAnswerComesBackAsTheElementsGaveIt) {
  auto state = std::make_shared<FakeAccessibilityElements::State>();
  state->allowed = true;
  // The first node carries quotes, a line break, a non-ASCII letter and a fraction; each node
  // lacks one optional field, and the second has an empty frame.
  state->chains[42] = {AccessibilityNode{"AXButton", std::nullopt, std::string("Press \"me\" \u00e9\n"), Rect(10.5, 20, 30, 40)},
                       AccessibilityNode{"AXWindow", std::string("AXStandardWindow"), std::nullopt, Rect()}};
  state->focus[42] = Field::password;
  state->focus[43] = Field::other;
  state->addresses["Shop"] = "https://shop.example/?q=1&b=2";
  FakeAccessibilityElements elements(state);
  auto ask = [&](const Json& request) {
    std::optional<Json> answer = Wire::answer(elements, request.dump());
    EXPECT_TRUE(answer) << request.dump();
    // Through text, as over the wire.
    return answer ? Json::parse(answer->dump()) : Json();
  };

  EXPECT_EQ(Wire::allowedValue(ask(Wire::allowedRequest())), true);
  EXPECT_EQ(Wire::chainValue(ask(Wire::chainRequest({5, 6}, 42))), state->chains[42]);
  // Process 7 has no chain, which is an answer too: an empty list, unlike the nullopt given for an
  // answer that can't be read.
  EXPECT_EQ(Wire::chainValue(ask(Wire::chainRequest({5, 6}, 7))), std::vector<AccessibilityNode>());
  for (auto [pid, field] : {std::pair{42, Field::password}, {43, Field::other}, {44, Field::unknown}})
    EXPECT_EQ(Wire::focusValue(ask(Wire::focusRequest(pid))), field) << pid;
  EXPECT_EQ(Wire::addressValue(ask(Wire::addressRequest("Shop"))), std::optional<std::string>("https://shop.example/?q=1&b=2"));
  // The outer optional says whether the answer could be read, the inner one whether there is an
  // address. in_place builds a filled outer optional around an empty inner one; a plain nullopt
  // would mean an unreadable answer.
  EXPECT_EQ(Wire::addressValue(ask(Wire::addressRequest(std::nullopt))), std::optional<std::optional<std::string>>(std::in_place, std::nullopt));
}

TEST(AccessibilityElementsWire, LinesThatAreNoRequestOrAnswerAreRefused) {
  auto state = std::make_shared<FakeAccessibilityElements::State>();
  FakeAccessibilityElements elements(state);
  // In turn: an empty line, text that isn't JSON, JSON that isn't an object, a missing pid, a pid
  // of the wrong type, an unknown call and a title that isn't a string.
  for (const char* request : {"", "nonsense", "[]", R"({"call": "chain", "x": 1, "y": 2})", R"({"call": "focus", "pid": "7"})",
                              R"({"call": "delete everything"})", R"({"call": "address", "windowTitle": 5})"})
    EXPECT_FALSE(Wire::answer(elements, request)) << request;
  // Refusal comes before the elements are consulted, so the fake counted no read.
  EXPECT_EQ(state->reads.load(), 0);

  for (const char* answer : {"{}", R"({"value": "yes"})", R"({"value": [{"role": "AXButton"}]})",
                             R"({"value": [{"role": "AXButton", "frame": [1, 2, 3]}]})", R"({"value": 7})"}) {
    Json a = Json::parse(answer);
    EXPECT_FALSE(Wire::allowedValue(a)) << answer;
    EXPECT_FALSE(Wire::chainValue(a)) << answer;
    EXPECT_FALSE(Wire::focusValue(a)) << answer;
  }
  // Checked apart from the loop, because a string such as "yes" could be read as an address.
  EXPECT_FALSE(Wire::addressValue(Json::parse(R"({"value": 7})")));
}

TEST_F(ReaderProcess, ARealReaderWithoutABusAnswersThatNothingAnswers) {
  ProcessAccessibilityElements elements{fs::path(PICTROVE_ELEMENTS_READER)};
  EXPECT_FALSE(elements.allowed());
  EXPECT_TRUE(elements.chain({10, 10}, 1).empty());
  // Unknown keeps keys out: it is never taken for a plain field.
  EXPECT_EQ(elements.focusedField(1), Field::unknown);
  EXPECT_EQ(elements.addressField(std::nullopt), std::nullopt);
  // A title of bytes that aren't UTF-8 crosses too, and the reader stays.
  pid_t reader = elements.readerPid();
  // 0xE9 opens a three-byte sequence that the space doesn't continue, and 0xFF and 0xFE occur
  // nowhere in UTF-8.
  EXPECT_NO_THROW(EXPECT_EQ(elements.addressField(std::string("Caf\xE9 \xFF\xFE")), std::nullopt));
  // The same reader answered them all.
  EXPECT_GT(reader, 0);
  // An unchanged process id shows that no call made the reader fail and be replaced.
  EXPECT_EQ(elements.readerPid(), reader);
}

// Names another program gave its elements may hold any bytes: the line
// carries them as U+FFFD and never throws, either way.
TEST(AccessibilityElementsWire, BytesThatArentUtf8CrossAsReplacementCharacters) {
  auto state = std::make_shared<FakeAccessibilityElements::State>();
  state->chains[42] = {AccessibilityNode{"AXButton", std::nullopt, std::string("Caf\xE9"), Rect(1, 2, 3, 4)}};
  FakeAccessibilityElements elements(state);
  std::string line;
  ASSERT_NO_THROW(line = Wire::line(Wire::addressRequest(std::string("Caf\xE9 \xFF"))));
  // Each stray byte becomes one U+FFFD and the space between them stays. The line break at the end
  // closes the message, so a message is one line.
  EXPECT_EQ(line, "{\"call\":\"address\",\"windowTitle\":\"Caf\uFFFD \uFFFD\"}\n");
  std::optional<Json> answer = Wire::answer(elements, Wire::line(Wire::chainRequest({1, 1}, 42)));
  ASSERT_TRUE(answer);
  ASSERT_NO_THROW(line = Wire::line(*answer));
  auto chain = Wire::chainValue(Json::parse(line));
  ASSERT_TRUE(chain && chain->size() == 1);
  EXPECT_EQ(chain->front().name, std::optional<std::string>("Caf\uFFFD"));
}

TEST_F(ReaderProcess, AReaderThatStallsDiesOrTalksNonsenseCostsACallAtMostItsLimit) {
  const std::string answer = R"({"value": [{"role": "AXButton", "subrole": null, "name": "Save", "frame": [1, 2, 3, 4]}]})";
  struct Case {
    const char* name;
    std::string body;
  };
  // The endless line never sends a line break, so waiting for a whole line has to be limited too.
  // With exec, sleep takes the shell's place and process id, so stopping the reader stops sleep
  // itself.
  const Case cases[] = {
      {"missing", ""},
      {"stalls", "exec sleep 30"},
      {"exits", "exit 0"},
      {"nonsense", "while read line; do echo 'not json'; done"},
      {"endless line", "while true; do printf 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'; done"},
  };
  for (const Case& c : cases) {
    // An empty body stands for a program that doesn't exist.
    fs::path program = c.body.empty() ? folder.path() / "no-such-reader" : script(c.body);
    ProcessAccessibilityElements elements(program);
    auto started = Clock::now();
    EXPECT_TRUE(elements.chain({1, 1}, 5).empty()) << c.name;
    // The limit is the chain's own time plus the timeout and the grace period; the last 500 ms are
    // slack for starting processes on a busy machine.
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(AccessibilityElements::chainMilliseconds +
                                                                AccessibilityElements::timeoutMilliseconds +
                                                                ProcessAccessibilityElements::graceMilliseconds + 500))
        << c.name;
    EXPECT_EQ(elements.readerPid(), -1) << c.name << ": a reader that failed is stopped";
  }

  // A reader that answers, killed between calls, is started anew.
  ProcessAccessibilityElements elements(script("while read line; do echo '" + answer + "'; done"));
  // What the script's fixed answer decodes to: the null subrole becomes nullopt and the four frame
  // numbers become the Rect.
  std::vector<AccessibilityNode> expected{{"AXButton", std::nullopt, std::string("Save"), Rect(1, 2, 3, 4)}};
  EXPECT_EQ(elements.chain({1, 1}, 5), expected);
  pid_t first = elements.readerPid();
  // This has to stop the test before the kill below: with -1, kill signals every process it may
  // reach, and with 0 the test's own process group.
  ASSERT_GT(first, 0);
  ::kill(first, SIGKILL);
  // The call that meets the dead reader comes back empty instead of being tried again; the next
  // one gets a new reader and the full answer.
  EXPECT_TRUE(elements.chain({1, 1}, 5).empty()) << "the dead reader's call";
  EXPECT_EQ(elements.chain({1, 1}, 5), expected);
  EXPECT_NE(elements.readerPid(), first);
}

}  // namespace
}  // namespace pictrove
