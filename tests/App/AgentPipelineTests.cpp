// The order of the request pipeline: what is refused before anything is
// logged, what is logged, the approval rules and the link's on/off state.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QTest>

#include "Platform/Fake/FakeAudioSource.h"
#include "Platform/Fake/FakeFrameSource.h"
#include "tests/App/AgentTestSupport.h"
#include "tests/Recording/MovieSupport.h"

namespace pictrove {
namespace {

using Choice = AgentApprovalChoice;

// Each row gets a fresh fixture, so neither log entries nor approver questions carry over. The
// help row has every switch off and still succeeds, so help is answered ahead of the switches. The
// "--json" rows show that the form of a refusal follows the words as typed, even when those words
// don't parse.
TEST(AgentPipeline, RefusalsBeforeTheLogKeepTheAnswerFormOfTheRawWords) {
  struct Case {
    const char* name;
    bool enabled, commandLine, mcp;
    AgentChannel channel;
    std::vector<std::string> words;
    bool ok;
    AgentExitCode code;
    std::string output;  // exact, or the start of it for help
  } cases[] = {
      {"help with agents off", false, false, false, AgentChannel::commandLine, {"--help"}, true, AgentExitCode::ok,
       "pictrove"},
      {"bad words as text", true, true, true, AgentChannel::commandLine, {"shot", "--bogus"}, false,
       AgentExitCode::usage, "error: "},
      {"bad words as json", true, true, true, AgentChannel::commandLine, {"shot", "--bogus", "--json"}, false,
       AgentExitCode::usage, "{\"code\":2,\"error\":"},
      {"agents off", false, true, true, AgentChannel::commandLine, {"last"}, false, AgentExitCode::turnedOff,
       "error: Agents is off. Turn it on in Pictrove Settings, Agents."},
      {"agents off as json", false, true, true, AgentChannel::commandLine, {"last", "--json"}, false,
       AgentExitCode::turnedOff, "{\"code\":4,\"error\":\"Agents is off. Turn it on in Pictrove Settings, Agents.\"}"},
      {"command line off", true, false, true, AgentChannel::commandLine, {"last"}, false, AgentExitCode::turnedOff,
       "error: The command line tool is off. Turn it on in Pictrove Settings, Agents."},
      {"mcp off", true, true, false, AgentChannel::mcp, {"last"}, false, AgentExitCode::turnedOff,
       "error: The MCP server is off. Turn it on in Pictrove Settings, Agents."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AgentFixture f;
    AgentSettings settings;
    settings.enabled = c.enabled;
    settings.commandLine = c.commandLine;
    settings.mcp = c.mcp;
    // The settings go straight into the defaults before the test first uses the controller, so the
    // request meets them as stored state and not as a change made through setSettings.
    settings.save(f.fakes.defaults);
    auto answer = f.send(c.words, std::nullopt, c.channel);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->ok, c.ok);
    EXPECT_EQ(answer->code, c.code);
    // This is a prefix match for every row, so a row that spells out a whole message would still
    // pass if more text followed it.
    EXPECT_TRUE(answer->output.starts_with(c.output)) << answer->output;
    // An empty log and an unasked approver together place the refusal ahead of both later steps. A
    // change that logs first, or asks first, breaks one of these two checks.
    EXPECT_TRUE(f.agents().log().entries.empty());
    EXPECT_TRUE(f.approver.asked.empty());
  }
}

TEST(AgentPipeline, WithTheMcpSwitchOffACommandLineRequestStillRuns) {
  AgentFixture f;
  AgentSettings settings = f.agents().settings();
  settings.mcp = false;
  f.agents().setSettings(settings);
  // Denying is the cheapest way through the whole pipeline: the request passes the switches, is
  // planned, asked about and logged, but nothing is captured.
  f.approver.answers = {Choice::deny};
  auto answer = f.send({"shot", "--screen", "1"});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->code, AgentExitCode::denied);
  EXPECT_EQ(answer->output, "error: The request was denied in Pictrove.");
  ASSERT_EQ(f.agents().log().entries.size(), 1u);
  const AgentLogEntry& entry = f.agents().log().entries.front();
  EXPECT_EQ(entry.outcome, AgentLogOutcome::denied);
  // The plan's words, not the command's.
  EXPECT_EQ(entry.target, "Display 1, 400 × 300 pixels");
  EXPECT_EQ(entry.client, "cli");
  EXPECT_EQ(entry.action, "shot");
  // The words had no "--no-redact", so the entry records redaction as on even though the request
  // was denied.
  EXPECT_TRUE(entry.redacted);
}

TEST(AgentPipeline, ASecondRequestWhileTheFirstWaitsForThePersonIsBusyAndNotLogged) {
  AgentFixture f;
  // No answer is queued in the approver, so the question stays open in its pending slot and send
  // returns nothing. The answer to this request arrives later, in the fixture's late field.
  EXPECT_FALSE(f.send({"shot", "--screen", "1"}));
  ASSERT_TRUE(f.approver.pending);
  EXPECT_TRUE(f.agents().isHandling());

  // The second request is turned away at once instead of being queued behind the open question. It
  // uses "--json" so that the busy refusal is seen in that form as well.
  auto second = f.send({"last", "--json"});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->code, AgentExitCode::busy);
  EXPECT_EQ(second->output,
            "{\"code\":9,\"error\":\"Pictrove is handling another agent request. Try again in a moment.\"}");
  // Still empty for two reasons: the busy refusal is never logged, and the first request gets its
  // entry only once the person has answered.
  EXPECT_TRUE(f.agents().log().entries.empty());

  f.approver.answer(Choice::deny);
  ASSERT_TRUE(f.late);
  EXPECT_EQ(f.late->code, AgentExitCode::denied);
  EXPECT_FALSE(f.agents().isHandling());
  EXPECT_EQ(f.agents().log().entries.size(), 1u);
}

// Reads that need no approval are answered side by side: as many as an
// agent's clients ask at once all get their answer and none is told busy; a
// request that asks the person waits for them, then the person is asked.
TEST(AgentPipeline, ConcurrentReadsAreAllAnsweredAndOneThatAsksTakesItsTurnAfter) {
  AgentFixture f;
  AgentSettings settings = f.agents().settings();
  // The fake clock stands still in this test, so all 34 requests (1 first read, 32 reads at once,
  // 1 shot) fall within the same minute. A limit below 34 would refuse some of them and hide what
  // is being tested.
  settings.requestsPerMinute = 60;
  f.agents().setSettings(settings);
  const std::filesystem::path shot = f.fakes.saveFolder() / "Shot.png";
  std::filesystem::create_directories(shot.parent_path());
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::white);
  // The picture is really written to disk, and the history entry below repeats its path and its
  // size of 40 by 30, so that "last" has a capture to report.
  ASSERT_TRUE(image.save(QString::fromStdString(shot.string()), "PNG"));
  HistoryEntry entry;
  entry.id = Uuid::random();
  entry.path = shot.string();
  entry.date = f.fakes.now;
  entry.pixelWidth = 40;
  entry.pixelHeight = 30;
  f.historyService().remember(entry);
  // The library allowed until quit for this caller.
  f.approver.answers = {Choice::alwaysAllow};
  const std::string claude = "/usr/local/bin/claude";
  // This read uses up the only queued answer and leaves a rule behind. The 32 reads that follow
  // come from the same caller and want the same thing, so they run without a question.
  auto first = f.send({"last", "--json"}, claude);
  ASSERT_TRUE(first && first->ok) << (first ? first->output : "no answer");

  constexpr int clients = 32;
  const AgentCaller caller = verifiedCaller(claude);
  // The vector gets its full size up front and is never resized, because each callback keeps a
  // reference to it and writes to its own index, possibly long after the loop has ended.
  std::vector<std::optional<AgentWireResponse>> answers(clients);
  for (int i = 0; i < clients; ++i)
    f.agents().handle(AgentWireRequest{"token", AgentChannel::mcp, "claude", {"last", "--json"},
                                       f.fakes.folder.path().string()},
                      caller, [&answers, i](AgentWireResponse response) { answers[i] = std::move(response); });
  std::optional<AgentWireResponse> asked;
  // The rule covers the library and not the screen, so this request needs the person. It is sent
  // while the reads are still under way.
  f.agents().handle(AgentWireRequest{"token", AgentChannel::commandLine, "cli", {"shot", "--screen", "1", "--json"},
                                     f.fakes.folder.path().string()},
                    caller, [&](AgentWireResponse response) { asked = std::move(response); });
  EXPECT_EQ(f.agents().waiting(), 1u) << "the request that asks waits for the reads";
  // Still only the question from the first read: the 32 reads were covered by the rule, and the
  // waiting shot has not reached the approver yet.
  EXPECT_EQ(f.approver.asked.size(), 1u);

  auto allAnswered = [&] {
    return std::all_of(answers.begin(), answers.end(), [](const auto& a) { return a.has_value(); });
  };
  ASSERT_TRUE(serveEventsUntil(allAnswered, std::chrono::seconds(120)));
  for (int i = 0; i < clients; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(answers[i]->code, AgentExitCode::ok) << answers[i]->output;
  }
  // The approver has no queued answer left, so the shot's question stays pending once the reads
  // are done and its turn comes.
  ASSERT_TRUE(serveEventsUntil([&] { return f.approver.pending != nullptr; }));
  EXPECT_FALSE(asked);
  f.approver.answer(Choice::deny);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->code, AgentExitCode::denied);
  EXPECT_FALSE(f.agents().isHandling());
  // One entry for the first read, 32 for the reads sent together and one for the denied shot make
  // 34.
  EXPECT_EQ(f.agents().log().entries.size(), std::size_t(clients + 2));
}

TEST(AgentPipeline, TheRateLimitLogsTheRefusalAndDoesNotCountIt) {
  AgentFixture f;
  AgentSettings settings = f.agents().settings();
  settings.requestsPerMinute = 2;
  f.agents().setSettings(settings);
  // Three answers serve five requests: the first two and the last are asked about, while the two
  // refused by the limit never reach the approver and use none up.
  f.approver.answers = {Choice::deny, Choice::deny, Choice::deny};
  f.send({"shot", "--screen", "1"});
  // The fake times of the five requests, counted from the first, are 0, 10.5, 30.5, 59.5 and 60.5
  // seconds. The fractions are there to exercise the rounding of the wait.
  f.fakes.now = Date{f.fakes.now.secondsSince1970 + 10.5};
  f.send({"shot", "--screen", "1"});
  f.fakes.now = Date{f.fakes.now.secondsSince1970 + 20};
  auto refused = f.send({"shot", "--screen", "1"});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code, AgentExitCode::limit);
  // 60 − 30.5 seconds since the oldest admitted request, rounded up.
  EXPECT_EQ(refused->output,
            "error: Too many agent requests: 2 a minute are allowed for all agents together (Settings, Agents). Try "
            "again in 30 seconds.");
  ASSERT_EQ(f.agents().log().entries.size(), 3u);
  // New entries go to the front of the log, so the refusal comes before the two denials.
  EXPECT_EQ(f.agents().log().entries.front().outcome, AgentLogOutcome::limited);
  // The target has no pixel size here, unlike that of a denied shot, which takes its words from
  // the plan.
  EXPECT_EQ(f.agents().log().entries.front().target, "Display 1");
  EXPECT_EQ(f.approver.asked.size(), 2u);

  // A last second to wait is one second.
  f.fakes.now = Date{f.fakes.now.secondsSince1970 + 29};
  auto soon = f.send({"shot", "--screen", "1"});
  ASSERT_TRUE(soon);
  EXPECT_TRUE(soon->output.ends_with(" Try again in 1 second.")) << soon->output;

  // Once the oldest is a minute old there is room again.
  f.fakes.now = Date{f.fakes.now.secondsSince1970 + 1};
  // At 60.5 seconds only the request from 10.5 still counts, so one of the two places is free. Had
  // the refusals at 30.5 and 59.5 been counted, three requests would lie within the minute and
  // this one would be refused too.
  auto admitted = f.send({"shot", "--screen", "1"});
  ASSERT_TRUE(admitted);
  EXPECT_EQ(admitted->code, AgentExitCode::denied);
}

TEST(AgentPipeline, ClipsLongerThanTheSettingAreLimitedAndOthersRecordWithoutSoundLeavingTheSettings) {
  AgentFixture f;
  f.fakes.makeFrameSource = [] { return std::unique_ptr<FrameSource>(std::make_unique<FakeFrameSource>()); };
  f.fakes.makeAudioSource = [] { return std::unique_ptr<AudioSource>(std::make_unique<FakeAudioSource>()); };
  // No answer is queued, so getting one back at once shows that the length check comes before the
  // person is asked.
  auto tooLong = f.send({"record", "45s"});
  ASSERT_TRUE(tooLong);
  EXPECT_EQ(tooLong->code, AgentExitCode::limit);
  EXPECT_EQ(tooLong->output, "error: Clips can be at most 30 seconds (Settings, Agents, Longest clip).");
  ASSERT_EQ(f.agents().log().entries.size(), 1u);
  EXPECT_EQ(f.agents().log().entries.front().outcome, AgentLogOutcome::limited);
  EXPECT_FALSE(f.agents().log().entries.front().redacted);

  // Both sound sources are turned on in the person's own settings, so a silent clip can only come
  // from the agent path leaving sound out.
  f.change([](CapturePreferences& p) {
    p.recording.systemAudio = true;
    p.recording.microphone = true;
  });
  // Taken after the change above, to prove later that recording without sound did not write that
  // choice back into the settings.
  const CapturePreferences before = f.state().preferences();
  f.approver.answers = {Choice::allowOnce};
  f.fakes.now = Date{f.fakes.now.secondsSince1970 + 100};
  // The person's yes is queued, yet nothing is returned, because the clip is still being recorded
  // when send ends. The answer comes through the late field.
  EXPECT_FALSE(f.send({"record", "1", "--json"}));
  EXPECT_TRUE(f.agents().isRecordingClip());
  // Each turn moves the fake clock by 0.25 seconds and serves events for 50 real milliseconds. The
  // 100 turns allow 25 fake seconds in about 5 real ones, and the loop ends early once the answer
  // is there.
  for (int i = 0; i < 100 && !f.late; ++i) {
    f.fakes.now = Date{f.fakes.now.secondsSince1970 + 0.25};
    QTest::qWait(50);
  }
  ASSERT_TRUE(f.late);
  ASSERT_TRUE(f.late->ok) << f.late->output;
  Json answer = AgentFixture::result(f.late);
  EXPECT_EQ(answer["note"], "Video only. Recordings can't be redacted.");
  EXPECT_EQ(answer["kind"], "recording");
  EXPECT_EQ(answer["width"], 400);
  std::filesystem::path file = answer["file"].get<std::string>();
  EXPECT_EQ(file.parent_path(), f.fakes.saveFolder());
  // A single "video" line means that the file holds one stream and no audio track.
  EXPECT_EQ(probe(file, "stream=codec_type"), "video\n");
  EXPECT_TRUE(f.state().preferences() == before);
  EXPECT_FALSE(f.agents().isRecordingClip());
  EXPECT_FALSE(f.agents().isHandling());
}

TEST(AgentPipeline, AllowUntilQuitCoversOnlyTheVerifiedCallerAndTheScope) {
  AgentFixture f;
  const std::string claude = "/home/ada/.local/bin/claude";
  // Two windows of different apps, so that a rule for one app can be tested against the other. The
  // images below are stored under the same ids, 7 and 8.
  f.fakes.screen.windowList = {WindowCandidate{7, Rect(0, 0, 100, 80), 0, 99, "Firefox", "Docs", 1},
                               WindowCandidate{8, Rect(100, 0, 100, 80), 0, 98, "Terminal", "zsh", 1}};
  f.fakes.screen.windowImages[7] = patternImage(100, 80);
  f.fakes.screen.windowImages[8] = patternImage(100, 80, 3);

  // The approver replies "always" even though that choice is not offered, which checks that the
  // controller itself refuses to keep the rule instead of relying on the dialog.
  f.approver.answers = {Choice::alwaysAllow};
  ASSERT_TRUE(f.send({"shot", "--window", "Firefox", "--no-redact"}, claude));
  // Keeping sensitive info visible can never be remembered.
  EXPECT_FALSE(f.approver.asked.back().offersAlways);
  EXPECT_TRUE(f.agents().rules().empty());

  f.approver.answers = {Choice::alwaysAllow};
  auto first = f.send({"shot", "--window", "Firefox"}, claude);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->ok) << first->output;
  EXPECT_TRUE(f.approver.asked.back().offersAlways);
  EXPECT_EQ(f.approver.asked.back().alwaysTitle, "Allow Firefox Windows Until Quit");
  ASSERT_EQ(f.agents().rules().size(), 1u);
  // A rule is tied to the caller's path, the scope, the process id 4242, the value 77 that tells
  // apart processes sharing an id, and the executable's file identity. The cases further down
  // change these one at a time.
  EXPECT_EQ(f.agents().rules().front(), (AgentRule{claude, AgentScope::window("Firefox"), 4242, 77,
                                                   verifiedCaller(claude).executable}));

  std::size_t asked = f.approver.asked.size();
  // No answer is queued, so if the rule failed to match, the question would stay open and the next
  // check would fail for lack of an answer.
  auto again = f.send({"shot", "--window", "Firefox"}, claude);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->ok);
  EXPECT_EQ(f.approver.asked.size(), asked) << "the rule answers without asking";

  const AgentCaller same = verifiedCaller(claude);
  AgentCaller unread = same;
  unread.executable.reset();
  AgentCaller loadsOtherCode = same;
  loadsOtherCode.mayBeRemembered = false;
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::optional<AgentCaller> caller;
    // True by default, because a caller that merely fails to match the existing rule may still be
    // given one of its own. False marks requests for which no rule may be made at all.
    bool offersAlways = true;
  } stillAsk[] = {
      {"another app's window", {"shot", "--window", "Terminal"}, same},
      // Another program put at its path and started in the same process.
      {"another file at the same path", {"shot", "--window", "Firefox"},
       verifiedCaller(claude, 4242, 77, {2049, 131073, 1000})},
      {"a file of another owner", {"shot", "--window", "Firefox"}, verifiedCaller(claude, 4242, 77, {2049, 131072, 0})},
      {"no verified caller", {"shot", "--window", "Firefox"}, std::nullopt, false},
      {"without redaction", {"shot", "--window", "Firefox", "--no-redact"}, same, false},
      // The rule ends with the process it was given to.
      {"the same program in a later process", {"shot", "--window", "Firefox"}, verifiedCaller(claude, 5000, 90)},
      {"a new process given the same id", {"shot", "--window", "Firefox"}, verifiedCaller(claude, 4242, 90)},
      // An interpreter, or NODE_OPTIONS and the like: it runs more than its name says.
      {"a caller that runs other code", {"shot", "--window", "Firefox"}, loadsOtherCode, false},
      {"a caller whose executable couldn't be read", {"shot", "--window", "Firefox"}, unread, false},
  };
  for (const Case& c : stillAsk) {
    SCOPED_TRACE(c.name);
    // Denying in every case adds no rule, so the cases stay independent of each other and of their
    // order.
    f.approver.answers = {Choice::deny};
    std::size_t before = f.approver.asked.size();
    auto answer = f.sendAs(c.words, c.caller);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->code, AgentExitCode::denied);
    EXPECT_EQ(f.approver.asked.size(), before + 1);
    EXPECT_EQ(f.approver.asked.back().offersAlways, c.offersAlways);
  }
  // Nor is an "always" answer remembered for such a caller.
  f.approver.answers = {Choice::alwaysAllow};
  // The Terminal window lies outside the Firefox rule, so both of these requests are asked about
  // and answered "always". The count of one afterwards shows that neither answer was kept.
  f.sendAs({"shot", "--window", "Terminal"}, loadsOtherCode);
  f.approver.answers = {Choice::alwaysAllow};
  f.sendAs({"shot", "--window", "Terminal"}, unread);
  EXPECT_EQ(f.agents().rules().size(), 1u);
}

TEST(AgentPipeline, AnUnverifiedCallerIsOfferedNoRuleAndAddsNone) {
  AgentFixture f;
  f.approver.answers = {Choice::alwaysAllow};
  auto answer = f.send({"shot", "--screen", "1"});
  ASSERT_TRUE(answer);
  // The "always" answer still counts as a yes for this one request; only the remembering is left
  // out.
  EXPECT_TRUE(answer->ok);
  ASSERT_EQ(f.approver.asked.size(), 1u);
  EXPECT_FALSE(f.approver.asked.front().offersAlways);
  EXPECT_NE(f.approver.asked.front().details.find("a program Pictrove couldn't verify"), std::string::npos);
  EXPECT_TRUE(f.agents().rules().empty());
}

TEST(AgentPipeline, TheAgentsSwitchStartsAndStopsTheLinkAndForgetsRules) {
  AgentFixture f;
  // Set before the start, so that the controller has a problem to pick up from the server and
  // report as its own.
  f.server.problem = "The local agent connection couldn't start: no room.";
  f.agents().start(nullptr);
  EXPECT_TRUE(f.server.running);
  EXPECT_TRUE(f.server.handler);
  EXPECT_EQ(f.agents().serverProblem(), f.server.problem);

  f.approver.answers = {Choice::alwaysAllow};
  // A verified caller is needed here, since only then is a rule kept, and without a rule the later
  // check that turning agents off forgets them would prove nothing.
  f.send({"shot", "--screen", "1"}, std::string("/usr/bin/claude"));
  ASSERT_EQ(f.agents().rules().size(), 1u);

  AgentSettings settings = f.agents().settings();
  settings.requestsPerMinute = 12;  // not the Agents switch: the link is left alone
  f.agents().setSettings(settings);
  EXPECT_EQ(f.server.starts, 1);
  EXPECT_EQ(f.server.stops, 0);
  EXPECT_EQ(AgentSettings::load(f.fakes.defaults).requestsPerMinute, 12);

  // Only a change of this switch reaches the server. Turning it off stops the link and drops the
  // rules; turning it on again makes the second start.
  settings.enabled = false;
  f.agents().setSettings(settings);
  EXPECT_FALSE(f.server.running);
  EXPECT_TRUE(f.agents().rules().empty());
  settings.enabled = true;
  f.agents().setSettings(settings);
  EXPECT_TRUE(f.server.running);
  EXPECT_EQ(f.server.starts, 2);

  // The same value again saves nothing and restarts nothing.
  f.fakes.defaults.setRecord(AgentSettings::defaultsKey, Json::object());
  f.agents().setSettings(settings);
  EXPECT_EQ(f.fakes.defaults.record(AgentSettings::defaultsKey), Json::object());
  EXPECT_EQ(f.server.starts, 2);
}

TEST(AgentPipeline, TheInstalledHandlerAnswersThroughTheController) {
  AgentFixture f;
  f.agents().start(nullptr);
  ASSERT_TRUE(f.server.handler);
  std::optional<AgentWireResponse> answer;
  // The handler is called directly, as the server would call it. The answer is checked without
  // serving events, so help has to be answered before the handler returns.
  f.server.handler(AgentWireRequest{"t", AgentChannel::commandLine, "cli", {"help"}, "/"}, std::nullopt,
                   [&](AgentWireResponse r) { answer = r; });
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->ok);
}

// The log file is read off the GUI thread: a request answered before it was
// read comes first, and the stored entries are kept behind it.
TEST(AgentPipeline, ARequestAnsweredWhileTheLogIsReadIsKeptWithTheStoredOnes) {
  AgentFixture f;
  AgentLogEntry stored;
  stored.id = Uuid::random();
  stored.date = Date{1781234000};
  stored.client = "claude";
  stored.action = "last";
  stored.target = "the last capture";
  stored.outcome = AgentLogOutcome::done;
  AgentLogStore store(f.fakes.paths.dataFolder / "Agent Log.json");
  // The save reports a problem by its result, so false means success. The entry has to be in the
  // file before the controller gets to read it.
  ASSERT_FALSE(store.save(AgentLog({stored})));
  // The log's lane is busy until the request was answered.
  auto busy = std::make_shared<std::atomic<bool>>(true);
  // This job is put in the lane ahead of the first request and spins until released, which holds
  // back the controller's read of the file. The flag is shared so that it lives as long as the job
  // does.
  Background::run(Background::lane(AgentController::logLane), [busy] {
    while (busy->load()) std::this_thread::yield();
  });
  f.approver.answers = {Choice::deny};
  auto answer = f.send({"shot", "--screen", "1"});
  ASSERT_TRUE(answer);
  EXPECT_FALSE(f.agents().logLoaded());
  busy->store(false);
  // Events have to be served here for the finished read to reach the controller. The lane is
  // settled afterwards so that the joined log is in the file before the store is compared with it.
  ASSERT_TRUE(serveEventsUntil([&] { return f.agents().logLoaded(); }));
  ASSERT_TRUE(settleLanes({AgentController::logLane}));
  ASSERT_EQ(f.agents().log().entries.size(), 2u);
  EXPECT_EQ(f.agents().log().entries[0].outcome, AgentLogOutcome::denied);
  EXPECT_EQ(f.agents().log().entries[1], stored);
  EXPECT_EQ(store.load(), f.agents().log());
}

TEST(AgentPipeline, TheLogIsKeptInItsFileAndCleared) {
  AgentFixture f;
  f.approver.answers = {Choice::deny};
  f.send({"shot", "--screen", "1"});
  AgentLogStore store(f.fakes.paths.dataFolder / "Agent Log.json");
  // Read first, then written.
  for (int round = 0; round < 2; ++round) ASSERT_TRUE(settleLanes({AgentController::logLane}));
  EXPECT_EQ(store.load(), f.agents().log());
  f.agents().clearLog();
  EXPECT_TRUE(f.agents().log().entries.empty());
  // One round is enough this time, since the log has already been read and only the write of the
  // emptied log is left.
  ASSERT_TRUE(settleLanes({AgentController::logLane}));
  EXPECT_TRUE(store.load().entries.empty());
}

}  // namespace
}  // namespace pictrove
