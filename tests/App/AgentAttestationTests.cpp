#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

#include "AgentShared/AgentEndpoint.h"
#include "App/Agents/AgentAttestation.h"
#include "Core/Base/Uuid.h"
#include "tests/App/AgentPeer.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

class AgentAttestationTest : public ::testing::Test {
 protected:
  TemporaryFolder root;
  fs::path socket = root.path() / "attest";
  AgentAttestation::Clock::time_point now{};
  // The interpreter stands in for our helper.
  AgentAttestation attestation{{socket, {python()}, [this] { return now; }}};

  void SetUp() override {
    attestation.start();
    ASSERT_TRUE(attestation.isListening());
  }

  std::optional<std::string> callerName(const std::string& id, std::string_view data) {
    auto caller = attestation.caller(id, data);
    if (!caller) return std::nullopt;
    return caller->name;
  }
};

TEST_F(AgentAttestationTest, OnlyAWellFormedLineIsRecorded) {
  const std::string id = Uuid::random().string();
  const std::string digest = AgentEndpoint::digest("request");
  std::string lowerID = id;
  for (char& c : lowerID) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Case {
    std::string line;
    bool recorded;
  };
  const Case cases[] = {
      {id + " " + digest + "\n", true},
      {lowerID + " " + digest + "\n", true},
      {id + "  " + digest + "\n", true},
      // 199 bytes before the line feed is the longest line read.
      {id + std::string(99, ' ') + digest + "\n", true},
      {id + std::string(100, ' ') + digest + "\n", false},
      {id + " " + digest + "\r\n", false},
      {id + " " + digest, false},
      {id + " " + digest.substr(1) + "\n", false},
      {"notanid " + digest + "\n", false},
      {id + " " + digest + " more\n", false},
      {"\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(announce(socket, c.line), c.recorded) << c.line;
}

TEST_F(AgentAttestationTest, APeerThatTricklesBytesIsDroppedWithinASecond) {
  // One byte every 200 ms would take 20 s for a full line.
  const QString script = QStringLiteral(
      "import socket,sys,time\n"
      "s=socket.socket(socket.AF_UNIX,socket.SOCK_STREAM);s.connect(sys.argv[1])\n"
      "start=time.monotonic()\n"
      "s.setblocking(False)\n"
      "for i in range(100):\n"
      "  try:\n"
      "    if s.recv(1)==b'': break\n"
      "  except BlockingIOError: pass\n"
      "  except OSError: break\n"
      "  try: s.send(b'A')\n"
      "  except OSError: break\n"
      "  time.sleep(0.2)\n"
      "print(int((time.monotonic()-start)*1000))\n");
  QProcess process;
  process.start(QString::fromStdString(python().string()),
                {QStringLiteral("-c"), script, QString::fromStdString(socket.string())});
  ASSERT_TRUE(process.waitForFinished(30000));
  const int held = process.readAllStandardOutput().trimmed().toInt();
  EXPECT_GE(held, 800);
  EXPECT_LE(held, 2000);
  // Meanwhile and afterwards, others are served.
  EXPECT_TRUE(announce(socket, Uuid::random().string() + " " + AgentEndpoint::digest("x") + "\n"));
}

TEST_F(AgentAttestationTest, GivesTheCallerOnlyForTheAnnouncedBytes) {
  const std::string id = Uuid::random().string();
  ASSERT_TRUE(announce(socket, id + " " + AgentEndpoint::digest("first") + "\n"));
  // A second announcement of the same identifier replaces the first.
  ASSERT_TRUE(announce(socket, id + " " + AgentEndpoint::digest("second") + "\n"));
  EXPECT_TRUE(namesOwnProgram(callerName(id, "second")));
  EXPECT_EQ(callerName(id, "second"), std::nullopt);

  ASSERT_TRUE(announce(socket, id + " " + AgentEndpoint::digest("third") + "\n"));
  EXPECT_EQ(attestation.caller(id, "other bytes"), std::nullopt);
  EXPECT_EQ(attestation.caller(id, "third"), std::nullopt);

  std::string upper = AgentEndpoint::digest("fourth");
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_TRUE(announce(socket, id + " " + upper + "\n"));
  EXPECT_EQ(attestation.caller(id, "fourth"), std::nullopt);
}

TEST_F(AgentAttestationTest, OldAnnouncementsGoOnlyWhenANewOneArrives) {
  const std::string kept = Uuid::random().string(), dropped = Uuid::random().string();
  ASSERT_TRUE(announce(socket, kept + " " + AgentEndpoint::digest("kept") + "\n"));
  ASSERT_TRUE(announce(socket, dropped + " " + AgentEndpoint::digest("dropped") + "\n"));
  now += std::chrono::seconds(700);
  EXPECT_TRUE(namesOwnProgram(callerName(kept, "kept")));
  ASSERT_TRUE(announce(socket, Uuid::random().string() + " " + AgentEndpoint::digest("new") + "\n"));
  EXPECT_EQ(attestation.caller(dropped, "dropped"), std::nullopt);

  const std::string young = Uuid::random().string();
  ASSERT_TRUE(announce(socket, young + " " + AgentEndpoint::digest("young") + "\n"));
  now += std::chrono::seconds(599);
  ASSERT_TRUE(announce(socket, Uuid::random().string() + " " + AgentEndpoint::digest("new") + "\n"));
  EXPECT_TRUE(namesOwnProgram(callerName(young, "young")));
}

TEST_F(AgentAttestationTest, StoppingForgetsAnnouncementsAndRemovesTheSocket) {
  const std::string id = Uuid::random().string();
  ASSERT_TRUE(announce(socket, id + " " + AgentEndpoint::digest("x") + "\n"));
  attestation.stop();
  EXPECT_FALSE(fs::exists(socket));
  EXPECT_EQ(attestation.caller(id, "x"), std::nullopt);
  attestation.start();
  EXPECT_TRUE(announce(socket, id + " " + AgentEndpoint::digest("x") + "\n"));
}

TEST_F(AgentAttestationTest, APeerThatStartsAHelperAfterAnnouncingIsRefused) {
  // Perl connects and stays on to be accepted; then it runs the helper in
  // its own place while a child that shares the connection sends the line.
  // Without the check at accept time, the helper's program would vouch for
  // Perl's announcement.
  const QString script = QStringLiteral(
      "use Socket;\n"
      "socket(my $s, PF_UNIX, SOCK_STREAM, 0) or die; connect($s, pack_sockaddr_un($ARGV[0])) or die;\n"
      "my $me = $$;\n"
      "if (fork() == 0) {\n"
      "  for (1..300) { last if readlink(\"/proc/$me/exe\") eq $ARGV[2]; select(undef, undef, undef, 0.01); }\n"
      "  syswrite($s, $ARGV[1]);\n"
      "  my $in = ''; vec($in, fileno($s), 1) = 1; my $b = '';\n"
      "  sysread($s, $b, 1) if select($in, undef, undef, 3);\n"
      "  print unpack('H*', $b), \"\\n\"; exit 0;\n"
      "}\n"
      "select(undef, undef, undef, 0.3);\n"
      "exec($ARGV[2], '-c', 'import time; time.sleep(1)');\n");
  const std::string id = Uuid::random().string();
  QProcess process;
  process.start(QStringLiteral("/usr/bin/perl"),
                {QStringLiteral("-e"), script, QString::fromStdString(socket.string()),
                 QString::fromStdString(id + " " + AgentEndpoint::digest("x") + "\n"),
                 QString::fromStdString(python().string())});
  ASSERT_TRUE(process.waitForFinished(10000));
  EXPECT_EQ(process.readAllStandardOutput().trimmed(), "") << "acknowledged";
  EXPECT_EQ(attestation.caller(id, "x"), std::nullopt);
}

TEST_F(AgentAttestationTest, IdleConnectionsHoldUpNobodyAndOnlyAFewComeFromOneProcess) {
  // Twenty idle connections from this process: the ones beyond the few
  // allowed are closed at once, and a helper is served meanwhile.
  std::vector<int> idle;
  const auto connected = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket.c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    idle.push_back(fd);
  }
  // Served one after another, the helper would wait its 3 seconds out.
  EXPECT_TRUE(announce(socket, Uuid::random().string() + " " + AgentEndpoint::digest("x") + "\n"));
  // The few allowed stay open until their own deadline, a second; on a
  // loaded machine the helper's start can take longer than that.
  const bool withinDeadline = std::chrono::steady_clock::now() - connected < std::chrono::milliseconds(800);
  std::vector<bool> closed;
  for (int fd : idle) {
    pollfd entry{fd, POLLIN, 0};
    char byte;
    closed.push_back(::poll(&entry, 1, 0) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0);
    ::close(fd);
  }
  const auto allowed = std::ptrdiff_t(AgentAttestation::connectionsPerPeer);
  EXPECT_EQ(std::count(closed.begin() + allowed, closed.end(), true), std::ptrdiff_t(idle.size()) - allowed);
  if (withinDeadline) {
    EXPECT_EQ(std::count(closed.begin(), closed.begin() + allowed, true), 0);
  }
}

// Twenty other programs hold four idle connections each and reconnect as
// soon as one is dropped: more than there are places, all the time. A
// helper's announcement still gets a place and is recorded.
TEST_F(AgentAttestationTest, AHelperIsServedWhileOtherProgramsHoldEveryPlace) {
  const QString script = QStringLiteral(
      "use Socket; my $path = shift; $| = 1;\n"
      "sub one { my $s; socket($s, PF_UNIX, SOCK_STREAM, 0) or return undef;"
      " connect($s, pack_sockaddr_un($path)) or return undef; return $s; }\n"
      "my @s = map { one() } 1..4; print \"up\\n\";\n"
      "while (1) {\n"
      "  for my $i (0..3) {\n"
      "    my $gone = !defined $s[$i];\n"
      "    if (!$gone) { my $r = ''; vec($r, fileno($s[$i]), 1) = 1;\n"
      "      if (select($r, undef, undef, 0) > 0) { my $b; $gone = !sysread($s[$i], $b, 1); } }\n"
      "    if ($gone) { close($s[$i]) if defined $s[$i]; $s[$i] = one(); }\n"
      "  }\n"
      "  select(undef, undef, undef, 0.002);\n"
      "}\n");
  std::vector<std::unique_ptr<QProcess>> holders;
  for (int i = 0; i < 20; ++i) {
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral("/usr/bin/perl"), {QStringLiteral("-e"), script, QString::fromStdString(socket.string())});
    holders.push_back(std::move(process));
  }
  for (auto& process : holders)
    ASSERT_TRUE(QTest::qWaitFor([&] { return process->canReadLine(); }, 10000)) << "a holder didn't start";
  QTest::qWait(200);
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::string id = Uuid::random().string();
    EXPECT_TRUE(announce(socket, id + " " + AgentEndpoint::digest("x") + "\n")) << attempt;
    EXPECT_TRUE(attestation.caller(id, "x")) << attempt;
  }
  for (auto& process : holders) {
    process->kill();
    process->waitForFinished(5000);
  }
}

// A helper that announces a request and waits on: it prints each byte it gets
// and "eof" once the application lets it go.
class WaitingHelper {
 public:
  WaitingHelper(const fs::path& socket, const std::string& id) {
    const QString script = QStringLiteral(
        "import socket,sys\n"
        "s=socket.socket(socket.AF_UNIX,socket.SOCK_STREAM);s.settimeout(20)\n"
        "s.connect(sys.argv[1]);s.sendall(sys.argv[2].encode())\n"
        "while True:\n"
        "  b=s.recv(1)\n"
        "  if not b: print('eof',flush=True);break\n"
        "  print(b.hex(),flush=True)\n");
    process_.start(QString::fromStdString(python().string()),
                   {QStringLiteral("-c"), script, QString::fromStdString(socket.string()),
                    QString::fromStdString(id + " " + AgentEndpoint::digest("x") + "\n")});
  }
  ~WaitingHelper() {
    process_.kill();
    process_.waitForFinished(5000);
  }
  bool acknowledged() {
    return QTest::qWaitFor([&] { return read().starts_with("01\n"); }, 10000);
  }
  // Everything it got, once it has ended.
  std::string ended() {
    EXPECT_TRUE(QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, 10000));
    return read();
  }
  // Whether it is still waiting after the application had time to say more.
  bool stillWaits() {
    QTest::qWait(200);
    return process_.state() == QProcess::Running && read() == "01\n";
  }

 private:
  const std::string& read() {
    got_ += process_.readAllStandardOutput().toStdString();
    return got_;
  }
  QProcess process_;
  std::string got_;
};

TEST_F(AgentAttestationTest, AHelperIsToldOnceWhenItsAnswerIsInAndLetGo) {
  const std::string id = Uuid::random().string();
  WaitingHelper helper(socket, id);
  ASSERT_TRUE(helper.acknowledged());
  attestation.answered(Uuid::random().string());
  EXPECT_TRUE(helper.stillWaits()) << "another request's answer woke it";
  attestation.answered(id);
  EXPECT_EQ(helper.ended(), "01\n02\neof\n");
  attestation.answered(id);  // told already: nothing is left to tell

  // Stopping lets every waiting helper go; they then watch the folder.
  WaitingHelper other(socket, Uuid::random().string());
  ASSERT_TRUE(other.acknowledged());
  attestation.stop();
  EXPECT_EQ(other.ended(), "01\neof\n");
}

TEST(AgentAttestationWaiters, OnlySoManyWaitAndTheOneWaitingLongestIsLetGo) {
  TemporaryFolder root;
  AgentAttestation::Clock::time_point now{};
  AgentAttestation attestation({root.path() / "attest", {python()}, [&] { return now; }, 2});
  attestation.start();
  ASSERT_TRUE(attestation.isListening());
  const std::string first = Uuid::random().string(), second = Uuid::random().string(),
                    third = Uuid::random().string();
  WaitingHelper a(root.path() / "attest", first);
  ASSERT_TRUE(a.acknowledged());
  now += std::chrono::seconds(1);
  WaitingHelper b(root.path() / "attest", second);
  ASSERT_TRUE(b.acknowledged());
  now += std::chrono::seconds(1);
  WaitingHelper c(root.path() / "attest", third);
  ASSERT_TRUE(c.acknowledged());
  EXPECT_EQ(a.ended(), "01\neof\n");
  EXPECT_TRUE(b.stillWaits());
  // One that has waited as long as any helper does is let go with the next.
  now += std::chrono::seconds(300);
  WaitingHelper d(root.path() / "attest", Uuid::random().string());
  ASSERT_TRUE(d.acknowledged());
  EXPECT_EQ(b.ended(), "01\neof\n");
  EXPECT_EQ(c.ended(), "01\neof\n");
  attestation.answered(first);
  attestation.answered(third);
  EXPECT_TRUE(d.stillWaits());
}

TEST(AgentAttestationOff, WithoutHelpersOrAShortPathThereIsNoSocket) {
  TemporaryFolder root;
  AgentAttestation noHelpers({root.path() / "attest", {}});
  noHelpers.start();
  EXPECT_FALSE(noHelpers.isListening());
  AgentAttestation longPath({root.path() / std::string(120, 'a'), {python()}});
  longPath.start();
  EXPECT_FALSE(longPath.isListening());
  EXPECT_FALSE(fs::exists(root.path() / "attest"));
}

}  // namespace
}  // namespace pictrove
