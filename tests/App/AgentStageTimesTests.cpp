// The stage times the round-trip benchmark reads, and the order in which an
// agent request finishes: the answer first, then what the agent doesn't wait
// for, all of it before the next request is read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <QTest>

#include "App/Agents/AgentStageTimes.h"
#include "Imaging/ImageExporter.h"
#include "tests/App/AgentTestSupport.h"
#include "tests/Support/Lanes.h"

namespace pictrove {
namespace {

using Choice = AgentApprovalChoice;

std::vector<std::string> linesOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class StageTimes : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string run = (f.fakes.folder.path() / "run").string();
    std::string file = times.string();
    f.fakes.paths.environment = [run, file](const char* name) -> std::optional<std::string> {
      if (std::string_view(name) == "XDG_RUNTIME_DIR") return run;
      if (std::string_view(name) == AgentStageTimes::variable) return file;
      return std::nullopt;
    };
    f.approver.answers = std::deque<Choice>(20, Choice::allowOnce);
  }

  // The stage names of a line, after the action, and whether their times never go back.
  static std::pair<std::vector<std::string>, bool> stagesOf(const std::string& line) {
    std::istringstream in(line);
    std::string action, field;
    in >> action;
    std::vector<std::string> names;
    long long previous = 0;
    bool ordered = true;
    while (in >> field) {
      auto equals = field.find('=');
      names.push_back(field.substr(0, equals));
      long long at = std::stoll(field.substr(equals + 1));
      ordered = ordered && at >= previous;
      previous = at;
    }
    return {names, ordered};
  }

  AgentFixture f;
  std::filesystem::path times = f.fakes.folder.path() / "stage-times";
};

TEST_F(StageTimes, EachRequestLeavesOneLineOfItsStagesInTheOrderTheyEnded) {
  f.fakes.screen.displayImages[1] = textImage(400, 300, QStringLiteral("write to jane.doe@example.com"));
  struct Case {
    std::vector<std::string> words;
    std::string action;
    std::vector<std::string> stages;
  };
  const Case cases[] = {
      {{"shot", "--screen", "1", "--json"},
       "shot",
       {"received", "planned", "approved", "windows-hidden", "grabbed", "cropped", "text-read", "redacted", "encoded",
        "written", "answered", "logged", "remembered", "shown"}},
      {{"shot", "--screen", "1", "--no-redact", "--json"},
       "shot",
       {"received", "planned", "approved", "windows-hidden", "grabbed", "cropped", "encoded", "written", "answered",
        "logged", "remembered", "shown"}},
      // The newest capture is the shot above: read and redacted once...
      {{"last", "--json"},
       "last",
       {"received", "planned", "approved", "loaded", "text-read", "redacted", "encoded", "written", "answered",
        "logged"}},
      // ...and copied from then on.
      {{"last", "--json"}, "last", {"received", "planned", "approved", "copied", "answered", "logged"}},
      // A failure is timed up to its answer.
      {{"shot", "--screen", "7", "--json"}, "shot", {"received", "answered"}},
  };
  std::size_t count = 0;
  for (const auto& c : cases) {
    std::string said;
    for (const auto& word : c.words) said += word + " ";
    SCOPED_TRACE(said);
    auto answer = f.send(c.words);
    ASSERT_TRUE(answer);
    auto lines = linesOf(times);
    ASSERT_EQ(lines.size(), ++count);
    EXPECT_EQ(lines.back().substr(0, c.action.size() + 1), c.action + " ");
    auto [stages, ordered] = stagesOf(lines.back());
    EXPECT_EQ(stages, c.stages);
    EXPECT_TRUE(ordered) << lines.back();
  }
  struct stat status {};
  ASSERT_EQ(::stat(times.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  // Nothing of it reaches the agent.
  EXPECT_EQ(f.send({"last"})->output.find("received"), std::string::npos);
}

TEST(StageTimesSwitch, OnlyAnAbsolutePathTurnsThemOn) {
  struct Case {
    std::optional<std::string> value;
    bool on;
  };
  const Case cases[] = {{std::nullopt, false}, {"", false}, {"times.log", false}, {"/tmp/x/times.log", true}};
  for (const auto& c : cases) {
    Environment environment = [&](const char*) { return c.value; };
    EXPECT_EQ(AgentStageTimes::fromEnvironment(environment).isOn(), c.on) << c.value.value_or("(unset)");
  }
  EXPECT_FALSE(AgentStageTimes::fromEnvironment(Environment()).isOn());
}

TEST_F(StageTimes, TheAnswerDoesNotWaitForTheHistoryOrTheLogFileButBothAreDoneWhenTheRequestIs) {
  const std::filesystem::path log = f.fakes.paths.dataFolder / "Agent Log.json";
  std::size_t historyAtAnswer = 99;
  bool logFileAtAnswer = true;
  std::optional<AgentWireResponse> answer;
  AgentWireRequest request{"token", AgentChannel::commandLine, "cli", {"shot", "--screen", "1", "--no-redact", "--json"},
                           f.fakes.folder.path().string()};
  f.agents().handle(request, std::nullopt, [&](AgentWireResponse response) {
    historyAtAnswer = f.history().entries.size();
    logFileAtAnswer = std::filesystem::exists(log);
    EXPECT_TRUE(f.agents().isHandling()) << "a request read meanwhile waits its turn, as before the answer";
    answer = response;
  });
  // The file is written off the GUI thread; the answer comes back to it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
  ASSERT_TRUE(answer && answer->ok) << (answer ? answer->output : "no answer");
  EXPECT_EQ(historyAtAnswer, 0u);
  EXPECT_FALSE(logFileAtAnswer);
  // The file named in the answer is complete when the answer goes out.
  const std::string file = AgentFixture::result(answer)["file"].get<std::string>();
  EXPECT_TRUE(ImageExporter::load(file));

  ASSERT_EQ(f.history().entries.size(), 1u);
  EXPECT_EQ(f.history().entries.front().path, file);
  EXPECT_FALSE(f.agents().isHandling());
  ASSERT_EQ(f.agents().log().entries.size(), 1u);
  EXPECT_EQ(f.agents().log().entries.front().file, file);
  // The file follows on the log's lane, once the log was read (it may be
  // read after the answer, and write the entry then).
  ASSERT_TRUE(serveEventsUntil([&] { return f.agents().logLoaded(); }));
  ASSERT_TRUE(settleLanes({AgentController::logLane}));
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find(file), std::string::npos);
}

}  // namespace
}  // namespace pictrove
