// A caller is named and remembered by what it can't change without starting
// another program: a real interpreter that rewrites its command line to claim
// another agent's script is shown as what it is and never remembered.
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

// Rewrites its own command line (through /proc/self/mem, as setproctitle
// does) to claim it is the interpreter running `claimed`, keeps that script
// open and takes its name as the process's, then starts the "helper" that
// announces the request. Prints what its command line reads afterwards.
const QString pretender = QStringLiteral(R"py(
import ctypes, os, subprocess, sys
socket, line, claimed = sys.argv[1], sys.argv[2], sys.argv[3]
fields = open('/proc/self/stat').read().rsplit(')', 1)[1].split()
start, end = int(fields[45]), int(fields[46])
claim = ('/usr/bin/python3.11\0' + claimed + '\0').encode()
assert len(claim) <= end - start
with open('/proc/self/mem', 'r+b', buffering=0) as mem:
    mem.seek(start)
    mem.write(claim + b'\0' * (end - start - len(claim)))
held = open(claimed, 'rb')
ctypes.CDLL(None).prctl(15, os.path.basename(claimed).encode(), 0, 0, 0)
print(open('/proc/self/cmdline', 'rb').read().split(b'\0')[1].decode(), flush=True)
helper = "import socket,sys\ns=socket.socket(socket.AF_UNIX);s.settimeout(3)\ns.connect(sys.argv[1]);s.sendall(sys.argv[2].encode())\nprint(s.recv(1).hex())"
print(subprocess.run([sys.executable, '-c', helper, socket, line], capture_output=True, text=True).stdout.strip())
)py");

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
  // Room in its command line for the one it claims.
  process.start(QString::fromStdString(python().string()),
                {QStringLiteral("-c"), pretender, QString::fromStdString(socket.string()),
                 QString::fromStdString(id + " " + AgentEndpoint::digest(request) + "\n"),
                 QString::fromStdString(aider.string()), QString(300, QLatin1Char('x'))});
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

  // The same request from a program that is what it says (this test's own,
  // which starts the helper itself) is offered the answer, and keeps it.
  const std::string own = Uuid::random().string();
  ASSERT_TRUE(announce(socket, own + " " + AgentEndpoint::digest(request) + "\n"));
  std::optional<AgentCaller> native = attestation.caller(own, request);
  ASSERT_TRUE(native);
  EXPECT_EQ(native->name, ownProgram());
  struct stat file {};
  ASSERT_EQ(::stat(ownProgram().c_str(), &file), 0);
  EXPECT_EQ(native->executable, (AgentProgramFile{static_cast<std::int64_t>(file.st_dev),
                                                  static_cast<std::int64_t>(file.st_ino), file.st_uid}));
  f.approver.answers = {Choice::alwaysAllow};
  ASSERT_TRUE(f.sendAs({"shot", "--screen", "1"}, native));
  EXPECT_TRUE(f.approver.asked.back().offersAlways);
  EXPECT_EQ(f.agents().rules().size(), 1u);
}

}  // namespace
}  // namespace pictrove
