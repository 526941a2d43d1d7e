// Every way to end the built application ends it: the tray's Quit, SIGTERM
// and SIGINT, with an editor that holds unsaved marks asking once; kept open,
// the application runs on as it was, and a second signal ends it. A disk that
// stops answering holds no quit. Labelled x11.
#include <signal.h>
#include <string.h>

#include <QRegularExpression>

#include "tests/App/X11/AppSession.h"
#include "tests/Support/StallingMount.h"

namespace pictrove::x11test {
namespace {

enum class Way { tray, sigterm, sigint };

const char* name(Way way) {
  switch (way) {
    case Way::tray: return "the tray's Quit";
    case Way::sigterm: return "SIGTERM";
    case Way::sigint: return "SIGINT";
  }
  return "";
}

class QuitOnX11 : public AppOnX11 {
 protected:
  void launchWithEditor() {
    launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "afterScreenshot": "openEditor",
                   "saveFolderPath": ")" + saveFolder.string() + R"("}})");
  }

  // A capture in the editor with a rectangle drawn on it, not saved.
  void editorWithUnsavedMark() {
    xdotool({"mousemove", "900", "700"});
    press("ctrl+shift+3");
    ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Screenshot "); })) << "no editor";
    std::this_thread::sleep_for(500ms);
    auto frame = visibleWindowFrame("^Screenshot ");
    ASSERT_TRUE(frame);
    const QPoint middle = frame->center() + QPoint(0, 40);
    press("r");
    xdotool({"mousemove", QString::number(middle.x() - 120), QString::number(middle.y() - 50), "mousedown", "1",
             "mousemove", QString::number(middle.x()), QString::number(middle.y()), "mousemove",
             QString::number(middle.x() + 120), QString::number(middle.y() + 50), "mouseup", "1"});
    std::this_thread::sleep_for(200ms);
  }

  void ask(Way way) {
    switch (way) {
      case Way::tray: ASSERT_NO_FATAL_FAILURE(chooseTrayItem(1)); break;
      case Way::sigterm: ::kill(pid_t(app->processId()), SIGTERM); break;
      case Way::sigint: ::kill(pid_t(app->processId()), SIGINT); break;
    }
  }

  // The questions open: our dialogs.
  static QStringList prompts() {
    QStringList found;
    ToolRun ours = run("xdotool", {"search", "--onlyvisible", "--class", "^Pictrove$"});
    for (const QByteArray& id : ours.output.trimmed().split('\n'))
      if (!id.isEmpty() && run("xprop", {"-id", QString::fromUtf8(id), "_NET_WM_WINDOW_TYPE"})
                               .output.contains("_NET_WM_WINDOW_TYPE_DIALOG"))
        found << QString::fromUtf8(id);
    return found;
  }

  // The editor's question, focused, answered with `keys`.
  void answer(const char* keys) {
    const QStringList open = prompts();
    ASSERT_EQ(open.size(), 1) << "no question";
    xdotool({"windowactivate", "--sync", open.front()});
    std::this_thread::sleep_for(150ms);
    press(keys);
  }

  // Whether the application ended, of itself and cleanly, within `limit`.
  bool endsWithin(std::chrono::milliseconds limit) {
    if (!app->waitForFinished(int(apptest::scaled(limit).count()))) return false;
    return app->exitStatus() == QProcess::NormalExit && app->exitCode() == 0;
  }

  // The pictures waiting in `folder`, each in a folder of its own.
  static std::vector<fs::path> leftIn(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& e : fs::recursive_directory_iterator(folder, error))
      if (e.path().extension() == ".png") found.push_back(e.path());
    return found;
  }

  static bool trayIconShows() {
    return run("xdotool", {"search", "--onlyvisible", "--class", "^Pictrove$"}).exitCode == 0;
  }
};

TEST_F(QuitOnX11, EveryWayAsksOnceAboutUnsavedMarksAndEndsOnDontSave) {
  for (Way way : {Way::tray, Way::sigterm, Way::sigint}) {
    SCOPED_TRACE(name(way));
    ASSERT_NO_FATAL_FAILURE(launchWithEditor());
    ASSERT_NO_FATAL_FAILURE(editorWithUnsavedMark());
    ASSERT_NO_FATAL_FAILURE(ask(way));
    ASSERT_TRUE(waitFor([] { return prompts().size() == 1; })) << "nothing asked";
    // Asking again while the question is open asks nothing more.
    if (way == Way::tray) {
      ASSERT_NO_FATAL_FAILURE(chooseTrayItem(1));
      std::this_thread::sleep_for(500ms);
      EXPECT_EQ(prompts().size(), 1);
    }
    ASSERT_NO_FATAL_FAILURE(answer("ctrl+d"));
    EXPECT_TRUE(endsWithin(5000ms)) << "still running after Don't save";
    EXPECT_TRUE(pngs(saveFolder).empty());
    quit();
  }
}

// Cancel keeps everything; the next quit asks again, and a second signal
// while that question is open ends the application without an answer.
TEST_F(QuitOnX11, KeptOpenItRunsOnAndASecondSignalEndsIt) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
    ASSERT_NO_FATAL_FAILURE(launchWithEditor());
    ASSERT_NO_FATAL_FAILURE(editorWithUnsavedMark());
    ::kill(pid_t(app->processId()), signal);
    ASSERT_TRUE(waitFor([] { return prompts().size() == 1; })) << "nothing asked";
    ASSERT_NO_FATAL_FAILURE(answer("Escape"));
    ASSERT_TRUE(waitFor([] { return prompts().isEmpty(); })) << "the question stays";
    EXPECT_FALSE(endsWithin(1500ms)) << "ended though the editor was kept";
    EXPECT_TRUE(trayIconShows());
    EXPECT_TRUE(visibleWindowNamed("^Screenshot ")) << "the editor went";

    ::kill(pid_t(app->processId()), signal);
    ASSERT_TRUE(waitFor([] { return prompts().size() == 1; })) << "the next quit asked nothing";
    ::kill(pid_t(app->processId()), signal);
    EXPECT_TRUE(endsWithin(5000ms)) << "a second signal didn't end it";
    quit();
    // Unanswered, the drawing was kept for the next start; this one starts without it.
    const fs::path kept = home / "state" / "pictrove" / "Unsaved Edits";
    EXPECT_EQ(leftIn(kept).size(), 1u);
    fs::remove_all(kept);
  }
}

// A logout's signal with the question left unanswered, then its second:
// the application ends at once, the drawing is kept, and the next start
// opens it in the editor again and says so.
TEST_F(QuitOnX11, ASignalNobodyAnswersKeepsTheDrawingForTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(launchWithEditor());
  ASSERT_NO_FATAL_FAILURE(editorWithUnsavedMark());
  const QString title = QString::fromUtf8(run("xdotool", {"search", "--onlyvisible", "--name", "^Screenshot ",
                                                          "getwindowname"})
                                              .output.trimmed());
  ASSERT_TRUE(title.startsWith("Screenshot ")) << title.toStdString();
  ::kill(pid_t(app->processId()), SIGTERM);
  ASSERT_TRUE(waitFor([] { return prompts().size() == 1; })) << "nothing asked";
  ::kill(pid_t(app->processId()), SIGTERM);
  EXPECT_TRUE(endsWithin(5000ms)) << "a second signal didn't end it";
  quit();
  EXPECT_TRUE(pngs(saveFolder).empty());
  const std::vector<fs::path> kept = leftIn(home / "state" / "pictrove" / "Unsaved Edits");
  ASSERT_EQ(kept.size(), 1u) << "the drawing is gone";

  ASSERT_NO_FATAL_FAILURE(launchWithEditor());
  const QString stem = QString::fromStdString(kept.front().stem().string());
  EXPECT_TRUE(waitFor([&] { return visibleWindowNamed("^" + QRegularExpression::escape(stem)); }, 10000ms))
      << "the edit didn't open again";
  EXPECT_TRUE(waitFor([] { return prompts().size() == 1; })) << "the start didn't say so";
  EXPECT_TRUE(waitFor([&] { return leftIn(home / "state" / "pictrove" / "Unsaved Edits").empty(); }));
}

TEST_F(QuitOnX11, EachSignalEndsAnIdleApplication) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    launch(saveFolder.string());
    ::kill(pid_t(app->processId()), signal);
    EXPECT_TRUE(endsWithin(5000ms));
    quit();
  }
}

// The session's end: SIGTERM and SIGHUP together end the application at once,
// an editor with unsaved marks or not.
TEST_F(QuitOnX11, TheSessionsEndNeedsNoAnswer) {
  ASSERT_NO_FATAL_FAILURE(launchWithEditor());
  ASSERT_NO_FATAL_FAILURE(editorWithUnsavedMark());
  ::kill(pid_t(app->processId()), SIGTERM);
  ::kill(pid_t(app->processId()), SIGHUP);
  EXPECT_TRUE(endsWithin(5000ms));
}

// On a disk that answers, a quit during a recording stops it and waits
// until it is saved where the settings say.
TEST_F(QuitOnX11, ASignalDuringARecordingSavesItFirst) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
             R"(", "recording": {"countdownSeconds": 0}}})");
  pickRecordingArea();
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Recording Border$"); })) << "no recording";
  std::this_thread::sleep_for(2s);
  ::kill(pid_t(app->processId()), SIGTERM);
  EXPECT_TRUE(endsWithin(15000ms));
  quit();
  std::vector<fs::path> saved;
  for (const auto& e : fs::directory_iterator(saveFolder))
    if (e.path().extension() == ".mp4") saved.push_back(e.path());
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_GT(std::atof(run("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                      QString::fromStdString(saved.front().string())})
                          .output.constData()),
            1.0);
  EXPECT_FALSE(fs::exists(home / "data" / "Pictrove" / "Unsaved Recordings"));
}

// A recording saved into a folder whose disk stops answering: SIGTERM ends
// the application within seconds all the same, nothing half written takes
// the recording's name, and the next start, the disk still hung, keeps the
// recording in Unsaved Recordings and says so.
TEST_F(QuitOnX11, AStalledDiskHoldsNoQuitAndTheNextStartKeepsTheRecording) {
  StallingMount disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  saveFolder = disk.path() / "Recordings";
  const std::string settings = R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" +
                               saveFolder.string() + R"(", "recording": {"countdownSeconds": 0}}})";
  launchWith(settings);
  pickRecordingArea();
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Recording Border$"); })) << "no recording";
  std::this_thread::sleep_for(2s);
  disk.stall();
  press("ctrl+shift+6");
  ASSERT_TRUE(disk.waitForAWrite(30000)) << "the recording never reached the disk";

  ::kill(pid_t(app->processId()), SIGTERM);
  EXPECT_TRUE(endsWithin(10000ms)) << "the stalled disk held the quit";
  quit();
  std::vector<std::string> named;
  for (const auto& e : fs::directory_iterator(disk.backing() / "Recordings"))
    if (e.path().extension() == ".mp4") named.push_back(e.path().filename());
  EXPECT_TRUE(named.empty()) << named.front();

  launchWith(settings);
  const fs::path unsaved = home / "data" / "Pictrove" / "Unsaved Recordings";
  std::vector<fs::path> kept;
  ASSERT_TRUE(waitFor([&] {
    kept.clear();
    std::error_code error;
    for (const auto& e : fs::directory_iterator(unsaved, error)) kept.push_back(e.path());
    return !kept.empty();
  }, 15000ms)) << "the recording wasn't kept";
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_GT(std::atof(run("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                      QString::fromStdString(kept.front().string())})
                          .output.constData()),
            1.0);
  EXPECT_TRUE(waitFor([] { return prompts().size() == 1; })) << "the start didn't say where it is";
}

// A screenshot saved into a folder whose disk stops answering: SIGTERM ends
// the application within seconds all the same and nothing half written takes
// the screenshot's name. The next start puts it there under its name and in
// the history when the disk answers again, and says where it is when not.
TEST_F(QuitOnX11, AStalledDiskHoldsNoQuitAndTheNextStartSavesTheScreenshotOrSaysWhereItIs) {
  for (bool answersAgain : {true, false}) {
    SCOPED_TRACE(answersAgain ? "the disk answers again" : "the disk still stalls");
    StallingMount disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    saveFolder = disk.path() / "Screenshots";
    const fs::path saving = home / "state" / "pictrove" / "Pictrove Saving";
    fs::remove_all(saving);
    fs::remove(historyFile());
    const std::string settings =
        R"({"preferences.v1": {"hasCompletedOnboarding": true, "afterScreenshot": "save", "saveFolderPath": ")" +
        saveFolder.string() + R"("}})";
    launchWith(settings);
    disk.stall();
    xdotool({"mousemove", "900", "700"});
    press("ctrl+shift+3");
    ASSERT_TRUE(disk.waitForAWrite(30000)) << "the screenshot never reached the disk";

    ::kill(pid_t(app->processId()), SIGTERM);
    EXPECT_TRUE(endsWithin(10000ms)) << "the stalled disk held the quit";
    quit();
    EXPECT_TRUE(pngs(disk.backing() / "Screenshots").empty());
    const std::vector<fs::path> left = leftIn(saving);
    ASSERT_EQ(left.size(), 1u) << "the screenshot wasn't kept for the next start";
    const QImage taken(QString::fromStdString(left.front().string()));
    EXPECT_FALSE(taken.isNull());

    if (answersAgain) disk.release();
    launchWith(settings);
    if (answersAgain) {
      std::vector<fs::path> saved;
      ASSERT_TRUE(waitFor([&] {
        saved = pngs(disk.backing() / "Screenshots");
        return saved.size() == 1;
      }, 15000ms)) << "the next start didn't save it";
      EXPECT_EQ(saved.front().filename(), left.front().filename());
      EXPECT_TRUE(samePixels(QImage(QString::fromStdString(saved.front().string())), taken));
      EXPECT_TRUE(leftIn(saving).empty());
      EXPECT_TRUE(waitFor([&] {
        auto entries = history();
        return entries.size() == 1 && entries.front().path == (saveFolder / saved.front().filename()).string();
      })) << "not in the history";
      // Nor is anything said, once the start's wait for the disk is over.
      EXPECT_FALSE(waitFor([] { return !prompts().isEmpty(); }, 8000ms)) << "a saved screenshot was told as kept";
    } else {
      EXPECT_TRUE(waitFor([] { return prompts().size() == 1; }, 15000ms)) << "the start didn't say where it is";
      EXPECT_EQ(leftIn(saving), left);
    }
    quit();
  }
}

}  // namespace
}  // namespace pictrove::x11test
