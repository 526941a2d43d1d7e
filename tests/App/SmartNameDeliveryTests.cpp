// A new screenshot named by the engine, against a stand-in provider server:
// the shutter sounds at once and the file waits for the name; a slow, failing
// or missing engine leaves the pattern's name and says nothing; with the
// switch off the engine is never asked; quitting never loses a waiting one.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "App/AI/AIController.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/SendToAgent/SendToAgentService.h"
#include "Core/AI/SmartName.h"
#include "tests/App/CaptureServiceFixture.h"
#include "tests/App/StandInProvider.h"

namespace pictrove {
namespace {

using sibra::test::StandInServer;

// The pattern's name, with the fixed time the tests expect. An engine's name takes the place of
// "Screenshot" and keeps the rest, so "Release notes" gives "Release notes 2026-06-12 at
// 03.22.47.png".
constexpr const char* patternName = "Screenshot 2026-06-12 at 03.22.47.png";
const Rect picked(10, 20, 100, 50);
// Headers, then nothing until the client hangs up.
const Json held = {{"status", 200}, {"lines", Json::array()}, {"mode", "hold"}};

// The capture service with an AI whose engine is the stand-in server
// answering with `script`, with smart names and search as told, and a screen
// that reads as two lines.
struct NamingFixture {
  // Call it under ASSERT_NO_FATAL_FAILURE: a failed assertion in here only returns from this
  // method, and the test would go on with a half-made fixture. The lambdas set here hold `this`,
  // so the fixture must stay where it is afterwards.
  void serve(const Json& script, bool smartNames = true) {
    ASSERT_NO_FATAL_FAILURE(
        useStandInAnthropic(f.makeAIBackends, [this]() -> AIController& { return f.ai(); }, server, script));
    f.change([&](CapturePreferences& p) {
      p.ai.smartNames = smartNames;
      p.ai.search = true;
      p.playSound = true;
    });
    // Stands in for text recognition, so the text sent to the engine is known exactly, and counts
    // its calls so a test can tell whether an image was read twice or not at all.
    f.ai().readText = [this](const QImage&) -> std::variant<RecognizedPage, RecognitionError> {
      ++reads;
      return RecognizedPage({{"Sign in to continue", Rect(0.1, 0.8, 0.8, 0.1)},
                             {"Password incorrect", Rect(0.1, 0.6, 0.8, 0.1)}});
    };
    f.fakes.surfaces.area = picked;
  }

  // The server's record also holds entries that are not requests with a body, such as the "closed"
  // event looked for below. Those are skipped, so the size of the result is the number of
  // questions put to the engine.
  std::vector<Json> requests() const {
    std::vector<Json> out;
    for (const Json& r : server->received())
      if (r.contains("body") && r["body"].is_string()) out.push_back(Json::parse(r["body"].get<std::string>()));
    return out;
  }

  // Runs the event loop while it waits, and gives false if no history entry has appeared after 15
  // seconds. Callers assert on it before they take the first entry, since front() on an empty
  // history is undefined.
  bool delivered() { return QTest::qWaitFor([&] { return !f.history().entries.empty(); }, 15000); }

  // Members are destroyed in reverse order, so this count outlives the capture service below,
  // whose reader increments it. It is atomic so that it holds whichever thread the reader runs on.
  std::atomic<int> reads = 0;
  CaptureServiceFixture f;
  // Null until serve() has run, and requests() dereferences it without a check.
  std::unique_ptr<StandInServer> server;
};

TEST(SmartNames, TheFileWaitsForTheNameAndIsWrittenUnderIt) {
  NamingFixture n;
  ASSERT_NO_FATAL_FAILURE(n.serve(Json::array({anthropicAnswer("Title: \"Sign-in error/2FA\"")})));
  CaptureServiceFixture& f = n.f;
  // A file of that name is there already.
  std::filesystem::create_directories(f.fakes.saveFolder());
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before the capture starts.
  std::ofstream(f.fakes.saveFolder() / "Sign-in error-2FA 2026-06-12 at 03.22.47.png") << "older";

  f.capture().captureArea();

  // These three checks come before the test waits for anything; waiting first would let the name
  // arrive and hide whether the file had been held back.
  EXPECT_FALSE(f.isPicking()) << "the next capture may start";
  EXPECT_EQ(f.fakes.sound.played.size(), 1u) << "the shutter sounds at once";
  EXPECT_TRUE(f.history().entries.empty()) << "no file before the name";

  ASSERT_TRUE(n.delivered());
  // The reply Title: "Sign-in error/2FA" loses its label and quotes, and its slash becomes a dash
  // because it can't stand in a file name. The name is then taken by the older file, so " 2" is
  // added before the extension.
  const std::filesystem::path expected = f.fakes.saveFolder() / "Sign-in error-2FA 2026-06-12 at 03.22.47 2.png";
  const HistoryEntry& entry = f.history().entries.front();
  EXPECT_EQ(entry.path, expected.string());
  EXPECT_EQ(entry.name, std::optional<std::string>("Sign-in error-2FA"));
  // The crop repeats the numbers of `picked`. Comparing pixels also shows that the new picture
  // went into the numbered file.
  EXPECT_TRUE(samePixels(QImage(QString::fromStdString(expected.string())),
                         f.fakes.screen.displayImages[1].copy(10, 20, 100, 50)));
  EXPECT_EQ(f.fakes.clipboard.file, expected) << "then handed on as the plan says";
  EXPECT_EQ(f.fakes.sound.played.size(), 1u) << "not again when written";

  // What was sent: the text read, within 60 tokens, under the naming instructions.
  ASSERT_EQ(n.requests().size(), 1u);
  // A copy, because requests() returns a temporary vector that is gone at the end of this line.
  const Json body = n.requests().front();
  EXPECT_EQ(body["max_tokens"], 60);
  EXPECT_EQ(body["system"], std::string(SmartName::instructions));
  EXPECT_EQ(body["messages"][0]["content"][0]["text"],
            "Text in the screenshot:\nSign in to continue\nPassword incorrect");

  // The search index has the page read while naming; the image isn't read again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.ai().index().holds(expected.string()); }, 5000));
  const auto indexed = f.ai().index().entry(expected.string());
  ASSERT_TRUE(indexed);
  EXPECT_EQ(indexed->smartName, std::optional<std::string>("Sign-in error-2FA"));
  EXPECT_EQ(indexed->text, "Sign in to continue\nPassword incorrect");
  // Checked only after the index holds the entry, so a second read made for indexing would have
  // been counted.
  EXPECT_EQ(n.reads.load(), 1);
  EXPECT_TRUE(f.ai().namedCaptures.empty());
  EXPECT_TRUE(f.fakes.alerts.shown.empty());
}

TEST(SmartNames, WithoutANameInTimeThePatternNamesTheFileAndNothingIsSaid) {
  // Each case ends with the same file name; what differs is how many requests reached the server
  // and whether the last was cut off. The failed request expects exactly one, so a retry before
  // delivery would fail the case.
  struct Case {
    const char* name;
    Json reply;
    bool engineChosen;
    std::size_t requests;
    bool abandoned;  // the request is cut when the time runs out
  } cases[] = {
      {"past the limit", held, true, 1, true},
      {"a failed request", {{"status", 500}, {"body", R"({"error":{"message":"overloaded"}})"}}, true, 1, false},
      {"a reply that names nothing", anthropicAnswer("Screenshot"), true, 1, false},
      {"no engine chosen", anthropicAnswer("Unused"), false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NamingFixture n;
    ASSERT_NO_FATAL_FAILURE(n.serve(Json::array({c.reply})));
    CaptureServiceFixture& f = n.f;
    // The held reply never completes, so this limit is what ends the wait in the first case.
    f.ai().smartNameLimits.other = 1500;
    // Switched off after serve(), so a server with an answer ready is still listening and would
    // record a request made by mistake.
    if (!c.engineChosen) f.ai().sibraAI().setEngine(sibra::AIEngine::off());

    f.capture().captureArea();
    EXPECT_TRUE(ModelFixture::settleScreenshots());
    EXPECT_FALSE(f.isPicking());
    ASSERT_TRUE(n.delivered());
    const HistoryEntry& entry = f.history().entries.front();
    EXPECT_EQ(entry.path, (f.fakes.saveFolder() / patternName).string());
    EXPECT_EQ(entry.name, std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(entry.path));
    EXPECT_EQ(f.fakes.sound.played.size(), 1u);
    EXPECT_EQ(n.requests().size(), c.requests);
    EXPECT_TRUE(f.fakes.alerts.shown.empty());
    EXPECT_EQ(f.ai().lastProblem(), std::nullopt);
    if (c.abandoned) {
      // The server notices the hang-up on its own time, possibly after the file is delivered, so
      // this is polled. Records without an "event" count as an empty string and are passed over.
      EXPECT_TRUE(QTest::qWaitFor(
          [&] {
            for (const Json& r : n.server->received())
              if (r.value("event", "") == "closed") return true;
            return false;
          },
          5000))
          << "the abandoned request is cancelled";
    }
  }
}

// The local model, reached as the application reaches it, has never been
// probed when the first capture after a start asks for a name: the request
// waits for the first probe's answer, whether it is quick or takes a moment.
TEST(SmartNames, TheFirstNameAfterAStartWaitsForTheLocalModelsFirstAnswer) {
  // With 0 the probe answers at once; with 1500 the capture is made while the answer is still
  // outstanding. Treating "not yet known" as "not there" would leave the pattern's name.
  for (int probeMs : {0, 1500}) {
    SCOPED_TRACE(probeMs);
    const Json models = {{"path", "/api/tags"},
                         {"status", 200},
                         {"lines", Json::array({R"({"models":[{"name":"llama3:8b"}]})"})},
                         {"delay_ms", probeMs}};
    const Json answer = {{"path", "/api/chat"},
                         {"status", 200},
                         {"content_type", "application/x-ndjson"},
                         {"lines", Json::array({R"({"message":{"role":"assistant","content":"Sign-in error"}})",
                                                R"({"done":true})"})}};
    // Declared before the fixture, so it is destroyed after it and is there for as long as the
    // service may call it.
    StandInServer server(Json::array({models, answer}), false);
    ASSERT_GT(server.port(), 0);
    CaptureServiceFixture f;
    const std::string address = "http://127.0.0.1:" + std::to_string(server.port());
    f.makeAIBackends = [address] {
      AIBackends backends = offlineAIBackends();
      const sibra::AIEnvironment live = sibra::AIEnvironment::live(address);
      backends.environment.localAvailability = live.localAvailability;
      backends.environment.localAvailabilityKnown = live.localAvailabilityKnown;
      backends.environment.settledLocalAvailability = live.settledLocalAvailability;
      backends.environment.local = live.local;
      backends.environment.watchAvailability = live.watchAvailability;
      return backends;
    };
    f.change([](CapturePreferences& p) { p.ai.smartNames = true; });
    f.ai().sibraAI().setEngine(sibra::AIEngine::local());
    f.ai().readText = [](const QImage&) -> std::variant<RecognizedPage, RecognitionError> {
      return RecognizedPage({{"Sign in to continue", Rect(0.1, 0.8, 0.8, 0.1)}});
    };
    f.fakes.surfaces.area = picked;

    f.capture().captureArea();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.history().entries.empty(); }, 15000));
    EXPECT_EQ(f.history().entries.front().name, std::optional<std::string>("Sign-in error"));
    EXPECT_EQ(f.history().entries.front().path,
              (f.fakes.saveFolder() / "Sign-in error 2026-06-12 at 03.22.47.png").string());
  }
}

TEST(SmartNames, EachScreenshotKeepsTheWindowThatWasInFrontWhenItWasTaken) {
  // The first waits out its limit; the second, taken meanwhile, is named at once.
  NamingFixture n;
  ASSERT_NO_FATAL_FAILURE(n.serve(Json::array({held, anthropicAnswer("Release notes")})));
  CaptureServiceFixture& f = n.f;
  f.ai().smartNameLimits.other = 1500;
  // The id and process stay the same for both windows, so only the application's name can tell the
  // two captures apart.
  auto inFront = [&](const char* app) {
    WindowCandidate window;
    window.id = 7;
    window.ownerPID = 100;
    window.appName = app;
    f.fakes.screen.front = window;
  };
  inFront("Terminal");
  f.capture().captureArea();
  // The replies are handed out in order, so the first request must have arrived before the second
  // capture starts. Otherwise the second could draw the held reply and the names would be swapped.
  ASSERT_TRUE(QTest::qWaitFor([&] { return n.requests().size() == 1; }, 10000));
  // Changed while the first screenshot is still waiting. If the window were looked up when the
  // file is written, the first would be recorded as Firefox.
  inFront("Firefox");
  f.capture().captureArea();
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.history().entries.size() == 2; }, 15000));

  // Looked up by file name and not by place in the history, since the second screenshot can be
  // written before the first.
  const std::pair<std::string, const char*> expected[] = {
      {patternName, "Terminal"}, {"Release notes 2026-06-12 at 03.22.47.png", "Firefox"}};
  for (const auto& [file, app] : expected) {
    SCOPED_TRACE(file);
    std::optional<CaptureContext> context = f.sendToAgent().context(f.fakes.saveFolder() / file);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->appName, std::optional<std::string>(app));
  }
}

TEST(SmartNames, SwitchedOffTheFileIsWrittenAtOnceAndTheEngineNeverAsked) {
  NamingFixture n;
  ASSERT_NO_FATAL_FAILURE(n.serve(Json::array({anthropicAnswer("Sign-in error")}), false));
  CaptureServiceFixture& f = n.f;
  f.capture().captureArea();
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  ASSERT_EQ(f.history().entries.size(), 1u) << "no waiting";
  EXPECT_EQ(f.history().entries.front().path, (f.fakes.saveFolder() / patternName).string());
  // That something does not happen can't be waited for, so a late read or request gets a short
  // while to show itself.
  QTest::qWait(200);
  EXPECT_EQ(n.reads.load(), 0);
  // The raw record is checked here, not requests(), so even an entry without a body would fail the
  // test.
  EXPECT_TRUE(n.server->received().empty());
}

TEST(SmartNames, AScreenshotStillWaitingAtTheEndIsWrittenUnderThePatternName) {
  NamingFixture n;
  ASSERT_NO_FATAL_FAILURE(n.serve(Json::array({held})));
  CaptureServiceFixture& f = n.f;
  f.capture().captureArea();
  // Makes sure the screenshot is in the middle of its request when the service is restarted, not
  // still on its way there.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !n.server->received().empty(); }, 10000)) << "the name was asked for";
  EXPECT_TRUE(f.history().entries.empty());

  f.restart();
  EXPECT_TRUE(std::filesystem::exists(f.fakes.saveFolder() / patternName));
  // Exactly one entry: the waiting screenshot is neither lost nor recorded twice across the
  // restart.
  ASSERT_EQ(f.history().entries.size(), 1u);
  EXPECT_EQ(f.history().entries.front().path, (f.fakes.saveFolder() / patternName).string());
}

}  // namespace
}  // namespace pictrove
