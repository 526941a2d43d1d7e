// Sync in the built application: the window of captures from other
// computers as the palette opens it. Labelled x11.
#include <signal.h>

#include <QDateTime>
#include <QUrl>

#include "tests/App/X11/AppSession.h"
#include "tests/Sync/OtherComputersState.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/Sync/WebDavPeers.h"

namespace pictrove::x11test {
namespace {

const QString windowTitle = QStringLiteral("^Captures on Other Computers$");

struct Word {
  QString text;
  QRect box;
};

// The words on a window and where they lie, read from its pixels (enlarged,
// as OCR reads small type poorly).
std::vector<Word> wordsOn(const QString& window) {
  ToolRun r = run("sh",
                  {"-c", "import -window \"$0\" png:- | convert png:- -resize 200% png:- | "
                         "OMP_THREAD_LIMIT=1 tesseract stdin stdout tsv 2>/dev/null",
                   window},
                  60000);
  std::vector<Word> words;
  for (const QByteArray& line : r.output.split('\n')) {
    QList<QByteArray> cells = line.split('\t');
    if (cells.size() < 12 || cells[0] != "5" || cells[11].trimmed().isEmpty()) continue;
    words.push_back({QString::fromUtf8(cells[11]).trimmed(),
                     QRect(cells[6].toInt() / 2, cells[7].toInt() / 2, cells[8].toInt() / 2, cells[9].toInt() / 2)});
  }
  return words;
}

QString textOf(const std::vector<Word>& words) {
  QStringList all;
  for (const Word& word : words) all << word.text;
  return all.join(' ');
}

class SyncOnX11 : public AppOnX11 {
 protected:
  // Sync on, with files, against `address`.
  std::string syncDefaults(const std::string& address) const {
    return R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
           R"("}, "sync.v1": {"enabled": true, "historyFiles": true}, "sync.server": {"address": ")" + address +
           R"(", "user": "me"}})";
  }

  fs::path syncFolder() const { return home / "data" / "Pictrove" / "Sync"; }

  QString openWindow() {
    xdotool({"mousemove", "900", "700"});
    press("super+shift+k");
    EXPECT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Command Palette$"); })) << "no palette";
    EXPECT_TRUE(waitFor([] { return focusedWindowName() == "Pictrove Command Palette"; }));
    xdotool({"type", "--delay", "20", "Captures on Other"});
    press("Return");
    ToolRun found;
    EXPECT_TRUE(waitFor([&] {
      found = run("xdotool", {"search", "--onlyvisible", "--name", windowTitle});
      return found.exitCode == 0;
    })) << "no window of other computers' captures";
    std::this_thread::sleep_for(500ms);
    return QString::fromUtf8(found.output.trimmed().split('\n').front());
  }
};

TEST_F(SyncOnX11, CapturesOnOtherComputersAreListedByComputerAndCopyTheFileThatIsHere) {
  OtherComputersState state(syncFolder(), Date{QDateTime::currentSecsSinceEpoch() * 1.0});
  // Nobody answers there: the list is the one the last run left.
  launchWith(syncDefaults("http://127.0.0.1:" + std::to_string(freePort()) + "/"));
  QString window = openWindow();
  ASSERT_FALSE(window.isEmpty());
  std::vector<Word> words = wordsOn(window);
  QString text = textOf(words);
  for (const char* expected : {"Desk", "Laptop", "Whiteboard", "Login page", "Bug repro", "File on Laptop",
                               "File on Desk", "2880", "1800", "Open", "Copy", "Sync Now", "Sync Settings"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " not in: " << text.toStdString();
  // Desk's group comes first (its capture is the newest), each newest first.
  EXPECT_LT(text.indexOf("Desk"), text.indexOf("Laptop")) << text.toStdString();
  EXPECT_LT(text.indexOf("Whiteboard"), text.indexOf("Bug")) << text.toStdString();
  EXPECT_LT(text.indexOf("Bug"), text.indexOf("Login")) << text.toStdString();

  // Only the file that is here has buttons: one Copy puts it on the clipboard.
  auto copy = std::find_if(words.begin(), words.end(), [](const Word& w) { return w.text == "Copy"; });
  ASSERT_NE(copy, words.end()) << text.toStdString();
  EXPECT_EQ(std::count_if(words.begin(), words.end(), [](const Word& w) { return w.text == "Copy"; }), 1);
  xdotool({"mousemove", "--window", window, QString::number(copy->box.center().x()),
           QString::number(copy->box.center().y()), "click", "1"});
  QString uri;
  EXPECT_TRUE(waitFor([&] {
    ToolRun clip = run("xclip", {"-o", "-selection", "clipboard", "-t", "text/uri-list"});
    uri = QString::fromUtf8(clip.output).trimmed();
    return clip.exitCode == 0 && !uri.isEmpty();
  })) << "nothing on the clipboard";
  EXPECT_EQ(QUrl(uri).toLocalFile().toStdString(), state.whiteboardFile.string());
}

// Quitting while a transfer crawls lets the name go first: a launch at once
// becomes the running instance instead of deferring to the one winding down.
// The sync password waits in an unlocked gnome-keyring on a bus of the test's.
TEST_F(SyncOnX11, QuittingDuringATransferLetsALaunchAtOnceTakeOver) {
  std::vector<std::string> entries;
  for (const QString& entry : environment().toStringList()) entries.push_back(entry.toStdString());
  PrivateBus bus(home / "bus", entries);
  ASSERT_FALSE(bus.address().empty());
  busAddress = QString::fromStdString(bus.address());
  // The keyring's socket path must stay short: its runtime folder is in /tmp.
  TemporaryFolder runtime;
  auto tool = [&](const QString& program, const QStringList& arguments, const QByteArray& input) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = environment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program, arguments);
    process->waitForStarted();
    process->write(input);
    process->waitForBytesWritten(3000);
    process->closeWriteChannel();
    return process;
  };
  auto keyring = tool("gnome-keyring-daemon", {"--foreground", "--components=secrets", "--unlock"}, "test");
  BadAnswerServer stalling(BadAnswerServer::Fault::stalling);
  const std::string address = stalling.address();
  ASSERT_TRUE(waitFor([&] {
    auto store = tool("secret-tool", {"store", "--label=sync", "xdg:schema", "dev.lumvik.pictrove.Password", "service", "dev.lumvik.pictrove.sync", "account",
                                      QString::fromStdString("me@" + address)}, "pw");
    return store->waitForFinished(5000) && store->exitCode() == 0;
  })) << "no keyring on the test's bus";

  launchWith(syncDefaults(address));
  ASSERT_TRUE(waitFor([&] { return stalling.requests() > 0; }, 20000ms)) << "sync never reached the server";
  const qint64 old = app->processId();
  ASSERT_TRUE(waitFor([&] { return busOwner() == old; }));
  std::this_thread::sleep_for(300ms);
  ::kill(pid_t(old), SIGTERM);
  ASSERT_TRUE(waitFor([&] { return busOwner() != old; }, 2000ms)) << "the name stays with the one quitting";

  QProcess again;
  again.setProcessEnvironment(environment());
  again.setProcessChannelMode(QProcess::ForwardedChannels);
  again.start(QString::fromStdString(PICTROVE_APP), {});
  ASSERT_TRUE(again.waitForStarted());
  EXPECT_TRUE(waitFor([&] { return busOwner() == again.processId(); }, 10000ms)) << "the new launch isn't the instance";
  EXPECT_EQ(again.state(), QProcess::Running);
  EXPECT_TRUE(app->waitForFinished(10000)) << "the old one still runs";
  again.terminate();
  if (!again.waitForFinished(5000)) again.kill();
  keyring->terminate();
  keyring->waitForFinished(3000);
}

}  // namespace
}  // namespace pictrove::x11test
