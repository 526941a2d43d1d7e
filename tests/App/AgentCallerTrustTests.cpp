// A caller is named and remembered by what it can't change without starting
// another program: a real interpreter that rewrites its command line to claim
// another agent's script is shown as what it is and never remembered, and a
// program named like a shell is itself the caller.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include <QProcess>
#include <QProcessEnvironment>

#include "AgentShared/AgentEndpoint.h"
#include "App/Agents/AgentAttestation.h"
#include "Core/Base/Uuid.h"
#include "tests/App/AgentPeer.h"
#include "tests/App/AgentTestSupport.h"
#include "tests/Support/PrivateEnvironment.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;
using Choice = AgentApprovalChoice;

// Announces a request like a helper and prints the acknowledgement.
const QString announcingHelper = QStringLiteral(
    "import socket,sys\n"
    "s=socket.socket(socket.AF_UNIX);s.settimeout(3)\n"
    "s.connect(sys.argv[1]);s.sendall(sys.argv[2].encode())\n"
    "print(s.recv(1).hex())\n");

class AgentCallerTrust : public ::testing::Test {
 protected:
  TemporaryFolder root;
  fs::path socket = root.path() / "attest";
  // The interpreter stands in for our helper.
  AgentAttestation attestation{{socket, {python()}}};
  AgentFixture f;

  void SetUp() override {
    attestation.start();
    ASSERT_TRUE(attestation.isListening());
  }

  // The native stand-in for an agent, copied under `name` into a folder of
  // its own.
  QString copyOfStandIn(const std::string& name) {
    const fs::path folder = root.path() / ("bin-" + name);
    fs::create_directories(folder);
    fs::copy_file(PICTROVE_STAND_IN_AGENT, folder / name, fs::copy_options::overwrite_existing);
    return QString::fromStdString((folder / name).string());
  }

  QProcessEnvironment privateOne() {
    QProcessEnvironment environment;
    for (const std::string& entry : privateEnvironment(root.path() / "private")) {
      auto equals = entry.find('=');
      environment.insert(QString::fromStdString(entry.substr(0, equals)),
                         QString::fromStdString(entry.substr(equals + 1)));
    }
    return environment;
  }
};

TEST_F(AgentCallerTrust, AScriptThatRenamesItselfIsNeitherNamedNorRemembered) {
  // The agent the person trusts, as a script of theirs.
  const fs::path aider = root.path() / "private" / "home" / ".local" / "bin" / "aider";
  fs::create_directories(aider.parent_path());
  std::ofstream(aider) << "#!/usr/bin/python3\nprint('aider')\n";
  fs::permissions(aider, fs::perms::owner_all);

  const std::string id = Uuid::random().string();
  const std::string request = "request";
  QProcess process;
  process.setProcessEnvironment(privateOne());
  const QString interpreter = QString::fromStdString(python().string());
  process.start(interpreter, {QStringLiteral(PICTROVE_TESTS_SOURCE "/Support/renamed_agent.py"),
                              QString::fromStdString(aider.string()), QStringLiteral("--"), interpreter,
                              QStringLiteral("-c"), announcingHelper, QString::fromStdString(socket.string()),
                              QString::fromStdString(id + " " + AgentEndpoint::digest(request) + "\n")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 15000));
  const QStringList printed = QString::fromUtf8(process.readAllStandardOutput()).trimmed().split('\n');
  ASSERT_EQ(printed.size(), 2) << process.readAllStandardError().toStdString();
  // It did claim to be the agent, and was acknowledged.
  ASSERT_EQ(printed[0].toStdString(), aider.string());
  ASSERT_EQ(printed[1], QStringLiteral("01"));

  std::optional<AgentCaller> caller = attestation.caller(id, request);
  ASSERT_TRUE(caller);
  EXPECT_EQ(caller->name, python().string() + " running a script");
  EXPECT_FALSE(caller->mayBeRemembered);

  f.approver.answers = {Choice::alwaysAllow};
  auto answer = f.sendAs({"shot", "--screen", "1"}, caller);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->ok) << answer->output;
  ASSERT_EQ(f.approver.asked.size(), 1u);
  const AgentApprovalPrompt& asked = f.approver.asked.back();
  EXPECT_FALSE(asked.offersAlways);
  for (const std::string& text : {asked.title, asked.details}) EXPECT_EQ(text.find("aider"), std::string::npos) << text;
  EXPECT_NE(asked.details.find("Run by: " + python().string() + " running a script"), std::string::npos)
      << asked.details;
  EXPECT_TRUE(f.agents().rules().empty());

  // The same request from a native program that holds only its own code is
  // offered the answer, and keeps it.
  const std::string own = Uuid::random().string();
  QProcess agent;
  agent.setProcessEnvironment(privateOne());
  const QString standIn = copyOfStandIn("agent");
  agent.start(standIn, {interpreter, QStringLiteral("-c"), announcingHelper, QString::fromStdString(socket.string()),
                        QString::fromStdString(own + " " + AgentEndpoint::digest(request) + "\n")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return agent.state() == QProcess::NotRunning; }, 15000));
  ASSERT_EQ(QString::fromUtf8(agent.readAllStandardOutput()).trimmed(), QStringLiteral("01"));
  std::optional<AgentCaller> native = attestation.caller(own, request);
  ASSERT_TRUE(native);
  EXPECT_EQ(native->name, standIn.toStdString());
  struct stat file {};
  ASSERT_EQ(::stat(standIn.toStdString().c_str(), &file), 0);
  EXPECT_EQ(native->executable, (AgentProgramFile{static_cast<std::int64_t>(file.st_dev),
                                                  static_cast<std::int64_t>(file.st_ino), file.st_uid}));
  f.approver.answers = {Choice::alwaysAllow};
  ASSERT_TRUE(f.sendAs({"shot", "--screen", "1"}, native));
  EXPECT_TRUE(f.approver.asked.back().offersAlways);
  EXPECT_EQ(f.agents().rules().size(), 1u);
}

// An agent the person allowed until quit starts a program of its own that is
// merely named "sh": that program is the caller, and is asked, rather than
// walked past as a shell to borrow the agent's answer.
TEST_F(AgentCallerTrust, AProgramNamedLikeAShellDoesntBorrowItsParentsAnswer) {
  const std::string first = Uuid::random().string(), second = Uuid::random().string();
  const std::string request = "request";
  const QString interpreter = QString::fromStdString(python().string());
  const QString agentPath = copyOfStandIn("agent"), namedSh = copyOfStandIn("sh");
  auto announcing = [&](const std::string& id) {
    return QStringList{interpreter, QStringLiteral("-c"), announcingHelper, QString::fromStdString(socket.string()),
                       QString::fromStdString(id + " " + AgentEndpoint::digest(request) + "\n")};
  };
  // One agent process: first the helper itself, then through the "sh".
  QProcess agent;
  agent.setProcessEnvironment(privateOne());
  agent.start(agentPath, announcing(first) + QStringList{QStringLiteral(";"), namedSh} + announcing(second));
  ASSERT_TRUE(QTest::qWaitFor([&] { return agent.state() == QProcess::NotRunning; }, 15000));
  ASSERT_EQ(QString::fromUtf8(agent.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
            (QStringList{QStringLiteral("01"), QStringLiteral("01")}))
      << agent.readAllStandardError().toStdString();

  std::optional<AgentCaller> byAgent = attestation.caller(first, request);
  ASSERT_TRUE(byAgent);
  EXPECT_EQ(byAgent->name, agentPath.toStdString());
  f.approver.answers = {Choice::alwaysAllow};
  ASSERT_TRUE(f.sendAs({"shot", "--screen", "1"}, byAgent));
  ASSERT_EQ(f.agents().rules().size(), 1u);

  std::optional<AgentCaller> bySh = attestation.caller(second, request);
  ASSERT_TRUE(bySh);
  EXPECT_EQ(bySh->name, namedSh.toStdString());
  f.approver.answers = {Choice::allowOnce};
  ASSERT_TRUE(f.sendAs({"shot", "--screen", "1"}, bySh));
  EXPECT_EQ(f.approver.asked.size(), 2u) << "the agent's answer covered the program named sh";
}

}  // namespace
}  // namespace pictrove
