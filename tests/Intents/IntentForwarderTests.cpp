// The forwarder the desktop's key bindings run (pictrove-intent): one call on
// the session bus to the running Pictrove (a stand-in on a private bus here),
// whose answer is its exit; with nothing running, the application beside it
// is started in its place to do the intent.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <fstream>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include "tests/Support/Lanes.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/PrivateEnvironment.h"
#include "tests/Support/ProgramRun.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// The running Pictrove's object: it notes each call and answers at once,
// OpenLastCapture with the problem an empty history gives.
class RunningPictrove final : public QDBusVirtualObject {
 public:
  QStringList calls;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
    QString call = message.interface() + '.' + message.member();
    if (!message.arguments().isEmpty()) call += '(' + message.arguments().front().toString() + ')';
    calls << call;
    if (message.member() == QStringLiteral("OpenLastCapture"))
      bus.send(message.createErrorReply(QStringLiteral("dev.lumvik.Pictrove.Error.Problem"),
                                        QStringLiteral("There are no captures yet.")));
    else
      bus.send(message.createReply());
    return true;
  }
  QString introspect(const QString&) const override { return {}; }
};

struct Ran {
  int status = -1;
  std::string err;
};

// Runs the forwarder while this process serves the bus.
Ran forward(const fs::path& forwarder, const std::vector<std::string>& words, const std::vector<std::string>& env,
            const fs::path& scratch) {
  std::vector<std::string> entries = env;
  std::vector<char*> block;
  for (std::string& e : entries) block.push_back(e.data());
  block.push_back(nullptr);
  pid_t pid = startProgram(forwarder.string(), words, "/", scratch / "out", scratch / "err", block.data());
  Ran ran;
  int status = 0;
  if (pid <= 0 || !serveEventsUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) return ran;
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ran.err = slurp(scratch / "err");
  return ran;
}

// A session bus of the test's own, which the forwarder is started on.
class IntentForwarder : public ::testing::Test {
 protected:
  IntentForwarder() : environment(privateEnvironment(folder.path())), bus(folder.path() / "bus", environment) {
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus.address());
  }
  void SetUp() override { ASSERT_FALSE(bus.address().empty()); }

  TemporaryFolder folder;
  std::vector<std::string> environment;
  PrivateBus bus;
  int argc = 0;
  QCoreApplication app{argc, nullptr};
};

TEST_F(IntentForwarder, OneCallToTheRunningPictroveWhoseAnswerIsItsExit) {
  QDBusConnection instance = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "instance");
  ASSERT_TRUE(instance.isConnected());
  RunningPictrove pictrove;
  ASSERT_TRUE(instance.registerVirtualObject(QStringLiteral("/dev/lumvik/Pictrove"), &pictrove));
  ASSERT_TRUE(instance.registerService(QStringLiteral("dev.lumvik.Pictrove")));

  struct Case {
    std::string method;
    int status;
    std::string err;
  } cases[] = {
      {"CaptureFullScreen", 0, ""},
      {"OpenLastCapture", 1, "There are no captures yet.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    pictrove.calls.clear();
    Ran ran = forward(PICTROVE_INTENT_FORWARDER, {c.method}, environment, folder.path());
    EXPECT_EQ(ran.status, c.status);
    EXPECT_EQ(ran.err, c.err);
    EXPECT_EQ(pictrove.calls, QStringList{"dev.lumvik.Pictrove.Intents." + QString::fromStdString(c.method)});
  }
  // A shortcut the launcher has no action for: its name goes as the argument.
  pictrove.calls.clear();
  Ran shortcut = forward(PICTROVE_INTENT_FORWARDER, {"--shortcut", "pickColor"}, environment, folder.path());
  EXPECT_EQ(shortcut.status, 0) << shortcut.err;
  EXPECT_EQ(pictrove.calls, QStringList{"dev.lumvik.Pictrove.Intents.PerformShortcut(pickColor)"});
  // A catalogue action's own shortcut: its id goes as the argument.
  pictrove.calls.clear();
  Ran action = forward(PICTROVE_INTENT_FORWARDER, {"--action", "pasteAsMarkdown"}, environment, folder.path());
  EXPECT_EQ(action.status, 0) << action.err;
  EXPECT_EQ(pictrove.calls, QStringList{"dev.lumvik.Pictrove.Intents.PerformAction(pasteAsMarkdown)"});
  // Words it doesn't take: nothing is called.
  pictrove.calls.clear();
  for (std::vector<std::string> words : {std::vector<std::string>{}, {"RecordScreen"}, {"Capture Area"},
                                         {"--shortcut"}, {"--shortcut", "nothing"}, {"--shortcut", "pickColor", "x"},
                                         {"--action"}, {"--action", "paste as; rm"}, {"--action", ""},
                                         {"--action", "pasteAsMarkdown", "x"}}) {
    Ran ran = forward(PICTROVE_INTENT_FORWARDER, words, environment, folder.path());
    EXPECT_EQ(ran.status, 2);
    EXPECT_TRUE(ran.err.starts_with("pictrove-intent takes one of: CaptureArea, ")) << ran.err;
  }
  EXPECT_TRUE(pictrove.calls.isEmpty());
}

// A Pictrove that never answers, or another program holding its name: the
// forwarder ends after its wait (2 s in this build) or at the refusal, and
// says why.
TEST_F(IntentForwarder, EndsWithASentenceWhenTheNamesHolderDoesntAnswerAsPictrove) {
  // Takes the calls and answers none.
  class StuckPictrove final : public QDBusVirtualObject {
   public:
    int calls = 0;
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override {
      ++calls;
      return true;
    }
    QString introspect(const QString&) const override { return {}; }
  };
  struct Case {
    const char* holder;
    bool hasPictrovesObject;
    std::string err;
  } cases[] = {
      {"a stuck Pictrove", true,
       "Pictrove didn't answer within 2 seconds: it may be stuck, or another program holds its name on the session "
       "bus.\n"},
      {"another program", false, "Another program holds Pictrove's name on the session bus, so nothing was done.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holder);
    const QString connection = QString::fromUtf8(c.holder);
    {
      QDBusConnection holder = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), connection);
      ASSERT_TRUE(holder.isConnected());
      StuckPictrove stuck;
      if (c.hasPictrovesObject) {
        ASSERT_TRUE(holder.registerVirtualObject(QStringLiteral("/dev/lumvik/Pictrove"), &stuck));
      }
      ASSERT_TRUE(holder.registerService(QStringLiteral("dev.lumvik.Pictrove")));
      Ran ran = forward(PICTROVE_BRIEF_INTENT_FORWARDER, {"CaptureArea"}, environment, folder.path());
      EXPECT_EQ(ran.status, 1);
      EXPECT_EQ(ran.err, c.err);
      EXPECT_EQ(stuck.calls, c.hasPictrovesObject ? 1 : 0);
      holder.unregisterService(QStringLiteral("dev.lumvik.Pictrove"));
      holder.unregisterObject(QStringLiteral("/dev/lumvik/Pictrove"));
    }
    QDBusConnection::disconnectFromBus(connection);
  }
}

TEST_F(IntentForwarder, WithNothingRunningThePictroveBesideItDoesIt) {
  // A bundle of a stand-in application and a copy of the forwarder.
  const fs::path bundle = folder.path() / "Pictrove bundle";
  fs::create_directories(bundle / "Helpers");
  fs::copy_file(PICTROVE_INTENT_FORWARDER, bundle / "Helpers" / "pictrove-intent");
  const fs::path marker = folder.path() / "started";
  std::ofstream(bundle / "Pictrove") << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" << marker.string() << "'\nexit 3\n";
  fs::permissions(bundle / "Pictrove", fs::perms::owner_all);
  Ran ran = forward(bundle / "Helpers" / "pictrove-intent", {"CaptureArea"}, environment, folder.path());
  EXPECT_EQ(ran.status, 3) << "the application's own exit";
  EXPECT_EQ(slurp(marker), (bundle / "Pictrove").string() + "\n--intent\nCaptureArea\n");
}

}  // namespace
}  // namespace pictrove
