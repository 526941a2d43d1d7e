// An agent's requests to the built application through the bundle's
// command-line tool, answered in the approval alert with the keyboard.
// Labelled x11.
#include "tests/App/X11/AppSession.h"

#include "Core/Base/Json.h"

namespace pictrove::x11test {
namespace {

struct Answer {
  int exitCode = -1;
  std::string out, err;
};

class AgentOnX11 : public AppOnX11 {
 protected:
  fs::path connectionFile() const {
    return home / "run" / "K4TQ9ZV7MX.dev.lumvik.pictrove.agent" / "AgentControl" / "connection.json";
  }

  void launchAgents(bool enabled) {
    launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
               R"("}, "agents.v1": {"enabled": )" + (enabled ? "true" : "false") +
               R"(, "commandLine": true, "mcp": false, "requestsPerMinute": 2, "longestClip": 30}})");
  }

  // The tool runs from the bundle the build made, in the application's session.
  std::unique_ptr<QProcess> ask(const QStringList& words) {
    auto tool = std::make_unique<QProcess>();
    tool->setProcessEnvironment(environment());
    tool->setWorkingDirectory(QString::fromStdString(home.string()));
    tool->start(QString::fromStdString((fs::path(PICTROVE_BUNDLE) / "Helpers" / "pictrove").string()), words);
    EXPECT_TRUE(tool->waitForStarted());
    return tool;
  }

  static Answer finish(QProcess& tool) {
    Answer answer;
    if (!tool.waitForFinished(30000)) {
      tool.kill();
      tool.waitForFinished();
      return answer;
    }
    answer.exitCode = tool.exitCode();
    answer.out = tool.readAllStandardOutput().toStdString();
    answer.err = tool.readAllStandardError().toStdString();
    return answer;
  }

  Answer request(const QStringList& words) { return finish(*ask(words)); }

  // Brings the approval alert forward and types on it; focus starts on Deny.
  void answerAlert(const QStringList& keys) {
    ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Agent Request$"); }, 10000ms)) << "no alert";
    QString id = QString::fromUtf8(run("xdotool", {"search", "--onlyvisible", "--name", "^Pictrove Agent Request$"})
                                       .output.trimmed()
                                       .split('\n')
                                       .front());
    xdotool({"windowactivate", "--sync", id});
    std::this_thread::sleep_for(200ms);
    xdotool(QStringList{"key"} + keys);
  }
};

TEST_F(AgentOnX11, ShotApprovedDeniedBusyAndLimited) {
  launchAgents(true);
  if (!waitFor([this] { return fs::exists(connectionFile()); }, 5000ms))
    GTEST_SKIP() << "this build starts no agent link";
  QImage shown = screen();
  ASSERT_FALSE(shown.isNull());

  auto shot = ask({"shot", "--screen", "1", "--no-redact", "--json"});
  answerAlert({"Tab", "space"});
  Answer approved = finish(*shot);
  ASSERT_EQ(approved.exitCode, 0) << approved.out << approved.err;
  auto result = json::parse(approved.out);
  ASSERT_TRUE(result && result->is_object()) << approved.out;
  fs::path file = (*result)["file"].get<std::string>();
  EXPECT_EQ(file.parent_path(), saveFolder);
  EXPECT_EQ(file.extension(), ".png");
  QImage saved(QString::fromStdString(file.string()));
  EXPECT_TRUE(samePixels(saved.convertToFormat(QImage::Format_RGB32), shown)) << file;
  EXPECT_FALSE(visibleWindowNamed("^Pictrove Agent Request$"));

  // While one request waits for the person, another is busy at once.
  auto waiting = ask({"shot", "--screen", "1", "--json"});
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Agent Request$"); }, 10000ms));
  Answer busy = request({"last", "--json"});
  EXPECT_EQ(busy.exitCode, 9);
  EXPECT_NE((busy.out + busy.err).find("Pictrove is handling another agent request. Try again in a moment."),
            std::string::npos)
      << busy.out << busy.err;

  // Return is Deny.
  answerAlert({"Return"});
  Answer denied = finish(*waiting);
  EXPECT_EQ(denied.exitCode, 5);
  EXPECT_NE((denied.out + denied.err).find("The request was denied in Pictrove."), std::string::npos);

  // Two a minute: the approved and the denied request used them up.
  Answer limited = request({"last"});
  EXPECT_EQ(limited.exitCode, 6);
  EXPECT_NE(limited.err.find("Too many agent requests: 2 a minute"), std::string::npos) << limited.err;
}

TEST_F(AgentOnX11, WithAgentsOffTheToolSaysSo) {
  launchAgents(false);
  Answer off = request({"last"});
  // The application runs, so "isn't running" means the tool has no link yet.
  if (off.exitCode == 3 && off.err.find("isn't running") != std::string::npos)
    GTEST_SKIP() << "this build's tool has no agent link";
  EXPECT_EQ(off.exitCode, 4) << off.err;
  EXPECT_NE(off.err.find("Agents is off. Turn it on in Pictrove Settings, Agents."), std::string::npos) << off.err;
}

}  // namespace
}  // namespace pictrove::x11test
