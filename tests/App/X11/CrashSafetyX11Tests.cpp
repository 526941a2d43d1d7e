// What the built application leaves when it is killed in the middle of its
// work, and what it does when the save folder's disk is full. Labelled x11.
#include <algorithm>
#include <set>

#include <QFile>
#include <QJsonDocument>

#include "tests/App/X11/AppSession.h"
#include "tests/Support/SmallDisk.h"

namespace pictrove::x11test {
namespace {

QByteArray contents(const fs::path& file) {
  QFile f(QString::fromStdString(file.string()));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// pngcheck, which nobody here wrote, on every PNG of the folder.
void expectWholePngs(const fs::path& folder) {
  for (const fs::path& file : pngs(folder)) {
    ToolRun check = run("pngcheck", {QString::fromStdString(file.string())});
    EXPECT_EQ(check.exitCode, 0) << file << ": " << check.output.toStdString();
  }
}

void expectJsonObject(const fs::path& file) {
  QJsonParseError error{};
  QJsonDocument document = QJsonDocument::fromJson(contents(file), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << file << ": " << error.errorString().toStdString();
  EXPECT_TRUE(document.isObject()) << file;
}

class KilledApp : public AppOnX11 {
 protected:
  fs::path historyFile() const { return home / "data" / "Pictrove" / "History.json"; }
  fs::path defaultsFile() const { return home / ".config" / "pictrove" / "defaults.json"; }

  // Full-screen captures pressed in quick succession, and SIGKILL once
  // `folder` has a few of them: some captures are done, the next is being
  // encoded or written, the history being saved.
  void killInABurstOfCaptures(const std::string& settings, const fs::path& folder) {
    // A screen of noise, whose captures take long enough to encode and write
    // for the kill to land in the middle of one.
    const QString background = QString::fromStdString((home / "noise.png").string());
    ASSERT_TRUE(noise(1920, 1080, 5).save(background));
    run("display", {"-window", "root", background}, 20000);
    launchWith(settings);
    xdotool({"mousemove", "900", "700"});
    QStringList keys{"key", "--delay", "80"};
    for (int i = 0; i < 12; ++i) keys << "ctrl+shift+3";
    QProcess presser;
    presser.start("xdotool", keys);
    ASSERT_TRUE(waitFor([&] { return pngs(folder).size() >= 3; }, 20000ms)) << "the captures didn't start";
    app->kill();
    ASSERT_TRUE(app->waitForFinished(5000));
    EXPECT_EQ(app->exitStatus(), QProcess::CrashExit);
    app.reset();
    presser.waitForFinished();

    expectWholePngs(folder);
    expectWholePngs(home / "data" / "Pictrove" / "History");
    expectJsonObject(defaultsFile());
    if (fs::exists(historyFile())) expectJsonObject(historyFile());
    // Every entry names a file that is there: the file is written first.
    for (const HistoryEntry& entry : history()) EXPECT_TRUE(fs::exists(entry.path)) << entry.path;
  }

  // The next start reads what was left as it stands: nothing set aside as
  // unreadable, no entry lost, no capture removed; a screenshot the list
  // hadn't got to when the app was killed comes back as an entry.
  void startAgainAndFindEverything(const std::string& settings, const fs::path& folder) {
    const std::vector<fs::path> before = pngs(folder);
    std::vector<fs::path> listed;
    for (const HistoryEntry& entry : history()) listed.push_back(entry.path);
    launchWith(settings);
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(pngs(folder), before);
    std::vector<fs::path> after;
    for (const HistoryEntry& entry : history()) after.push_back(entry.path);
    for (const fs::path& file : listed) EXPECT_NE(std::find(after.begin(), after.end(), file), after.end()) << file;
    for (const fs::path& file : after) EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_FALSE(fs::exists(historyFile().string() + ".unreadable"));
    EXPECT_FALSE(fs::exists(defaultsFile().string() + ".unreadable"));
    expectWholePngs(folder);
  }
};

std::string settings(const fs::path& saveFolder, bool saveAutomatically) {
  return R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
         R"(", "afterScreenshot": "quickAccess", "quickAccessAutoDismiss": 0, "saveAutomatically": )" +
         (saveAutomatically ? "true" : "false") + "}}";
}

TEST_F(KilledApp, InABurstOfSavedCapturesLeavesEveryFileWholeOrAbsent) {
  killInABurstOfCaptures(settings(saveFolder, true), saveFolder);
  startAgainAndFindEverything(settings(saveFolder, true), saveFolder);
}

TEST_F(KilledApp, InABurstOfHeldCapturesKeepsThemForTheNextStart) {
  killInABurstOfCaptures(settings(saveFolder, false), heldFolder());
  EXPECT_TRUE(pngs(saveFolder).empty());
  startAgainAndFindEverything(settings(saveFolder, false), heldFolder());
}

// A quit (SIGTERM) in the middle of a burst of saved captures, with AI search
// and Copy Text reading each: after the next start every entry has one copy
// in the history folder, and no file there is a copy no entry names.
TEST_F(KilledApp, ATermDuringABurstWithAIOnLeavesOneHistoryCopyPerEntry) {
  const std::string withAI = R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" +
                             saveFolder.string() +
                             R"(", "afterScreenshot": "quickAccess", "quickAccessAutoDismiss": 0, "saveAutomatically": )"
                             R"(true, "ai": {"search": true, "copyText": true}}})";
  const fs::path copies = home / "data" / "Pictrove" / "History";
  launchWith(withAI);
  xdotool({"mousemove", "900", "700"});
  QStringList keys{"key", "--delay", "60"};
  for (int i = 0; i < 16; ++i) keys << "ctrl+shift+3";
  QProcess presser;
  presser.start("xdotool", keys);
  ASSERT_TRUE(waitFor([&] { return pngs(copies).size() >= 4; }, 30000ms)) << "the copies didn't start";
  app->terminate();
  ASSERT_TRUE(app->waitForFinished(15000));
  app.reset();
  presser.waitForFinished();

  launchWith(withAI);
  auto named = [&] {
    std::set<fs::path> out;
    for (const HistoryEntry& entry : history())
      if (entry.copyPath) out.insert(*entry.copyPath);
    return out;
  };
  const std::size_t entries = history().size();
  ASSERT_GT(entries, 0u);
  EXPECT_TRUE(waitFor([&] { return named().size() == history().size(); }, 30000ms)) << "copies missing";
  std::this_thread::sleep_for(1s);
  quit();
  const std::vector<fs::path> files = pngs(copies);
  const std::set<fs::path> kept = named();
  EXPECT_EQ(history().size(), entries);
  EXPECT_EQ(files.size(), history().size()) << "one copy per entry";
  for (const fs::path& file : files) EXPECT_TRUE(kept.contains(file)) << file << " is named by no entry";
  expectWholePngs(copies);
}

// The mover killed between its two steps, on a save folder of another disk:
// the copy has its name there, the file in the saving folder is still there.
// Whether the application goes on (only the mover was killed) or was killed
// with it and the next start finds what it left, the screenshot ends in one
// place with one History entry; the next start used to move it again, as
// "name 2.png", with a second entry.
TEST_F(KilledApp, AMoverKilledBetweenItsTwoStepsLeavesOneFileAndOneEntry) {
  SmallDisk disk("64m");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  const fs::path saving = home / "state" / "pictrove" / "Pictrove Saving";
  auto leftInSaving = [&] {
    std::vector<fs::path> left;
    std::error_code error;
    for (const auto& spot : fs::recursive_directory_iterator(saving, error))
      if (spot.is_regular_file()) left.push_back(spot.path());
    return left;
  };
  for (const char* killed : {"child", "both"}) {
    SCOPED_TRACE(std::string("killed: ") + killed);
    const fs::path folder = disk.path() / killed;
    extraEnvironment = {{"LD_PRELOAD", PICTROVE_KILL_THE_MOVER},
                        {"PICTROVE_TEST_KILL_MOVER", killed},
                        {"PICTROVE_TEST_KILL_MOVER_MARK", QString::fromStdString((home / killed).string())},
                        // The sanitizers' runtime asks to be loaded first.
                        {"ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0"}};
    launchWith(settings(folder, true));
    xdotool({"mousemove", "900", "700"});
    press("ctrl+shift+3");
    ASSERT_TRUE(waitFor([&] { return pngs(folder).size() == 1; }, 20000ms)) << "the copy never got its name";
    if (std::string(killed) == "both") {
      ASSERT_TRUE(app->waitForFinished(10000)) << "the application wasn't killed with its mover";
      app.reset();
      EXPECT_EQ(leftInSaving().size(), 1u) << "the crash left no file in the saving folder to finish";
    } else {
      EXPECT_TRUE(waitFor([&] { return leftInSaving().empty() && history().size() == 1; }))
          << "the run didn't finish its move";
      quit();
    }
    extraEnvironment.clear();
    launchWith(settings(folder, true));
    EXPECT_TRUE(waitFor([&] { return leftInSaving().empty() && history().size() == 1; }))
        << "the next start didn't finish the move";
    std::this_thread::sleep_for(1s);
    const std::vector<fs::path> files = pngs(folder);
    ASSERT_EQ(files.size(), 1u) << "the screenshot is in the save folder twice";
    const std::vector<HistoryEntry> entries = history();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(fs::path(entries.front().path), files.front());
    EXPECT_TRUE(leftInSaving().empty());
    expectWholePngs(folder);
    quit();
    fs::remove(historyFile());
  }
}

// A recording's mover killed with the application between its two steps,
// on a save folder of another disk: the video has its name there, the
// recording is still in its scratch folder. The next start finishes that
// move: one video, one History entry, nothing in Unsaved Recordings (where
// it used to keep the recording a second time, with no entry).
TEST_F(KilledApp, ARecordingsMoverKilledBetweenItsTwoStepsLeavesOneFileAndOneEntry) {
  SmallDisk disk("64m");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  const fs::path folder = disk.path() / "Recordings";
  const fs::path scratch = home / "cache" / "pictrove" / "Pictrove Recordings";
  const fs::path unsaved = home / "data" / "Pictrove" / "Unsaved Recordings";
  auto videos = [](const fs::path& in) {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(in, error))
      if (entry.path().extension() == ".mp4") found.push_back(entry.path());
    return found;
  };
  const std::string recordingSettings =
      R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + folder.string() +
      R"(", "afterScreenshot": "quickAccess", "quickAccessAutoDismiss": 0, "recording": {"countdownSeconds": 0}}})";
  extraEnvironment = {{"LD_PRELOAD", PICTROVE_KILL_THE_MOVER},
                      {"PICTROVE_TEST_KILL_MOVER", "both"},
                      {"PICTROVE_TEST_KILL_MOVER_MARK", QString::fromStdString((home / "killed").string())},
                      {"PICTROVE_TEST_KILL_MOVER_IN", "/Pictrove Recordings/"},
                      {"ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0"}};
  launchWith(recordingSettings);
  pickRecordingArea();
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Recording Border$"); })) << "no recording";
  std::this_thread::sleep_for(2s);
  press("ctrl+shift+6");
  ASSERT_TRUE(app->waitForFinished(int(apptest::scaled(30000ms).count()))) << "the application wasn't killed with its mover";
  app.reset();
  ASSERT_EQ(videos(folder).size(), 1u) << "the copy never got its name";
  ASSERT_FALSE(videos(scratch).empty()) << "the crash left no recording in its scratch folder";

  extraEnvironment.clear();
  launchWith(recordingSettings);
  EXPECT_TRUE(waitFor([&] { return videos(scratch).empty() && history().size() == 1; }, 20s))
      << "the next start didn't finish the move";
  std::this_thread::sleep_for(1s);
  const std::vector<fs::path> files = videos(folder);
  ASSERT_EQ(files.size(), 1u) << "the recording is in the save folder twice";
  const std::vector<HistoryEntry> entries = history();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(fs::path(entries.front().path), files.front());
  EXPECT_TRUE(videos(unsaved).empty()) << "kept in Unsaved Recordings as well";
  ToolRun probe = run("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                  QString::fromStdString(files.front().string())});
  EXPECT_EQ(probe.exitCode, 0) << probe.errors.toStdString();
  EXPECT_GT(probe.output.trimmed().toDouble(), 1.0);
  quit();
}

// A save folder on a 1 MB disk: an earlier capture fills most of it, so the
// next no longer fits.
TEST_F(AppOnX11, AFullSaveFolderHoldsTheCaptureAndTouchesNothingSaved) {
  SmallDisk disk("1m");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  const fs::path folder = disk.path() / "Shots";
  fs::create_directories(folder);
  const fs::path earlier = folder / "Earlier.png";
  {
    std::ofstream out(earlier, std::ios::binary);
    std::string block(4096, 'x');
    while (out.write(block.data(), std::streamsize(block.size())) && out.flush()) {}
  }
  const QByteArray earlierBytes = contents(earlier);
  ASSERT_GT(earlierBytes.size(), 900 * 1024);

  launch(folder.string());
  press("ctrl+shift+3");
  ASSERT_TRUE(waitFor([this] { return pngs(heldFolder()).size() == 1; })) << "the capture wasn't held";
  // The person is told, in an alert of its own.
  EXPECT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove$"); }));
  expectWholePngs(heldFolder());

  // Only the earlier file, as it was: no half-written capture beside it.
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path());
  EXPECT_EQ(left, std::vector<fs::path>{earlier});
  EXPECT_EQ(contents(earlier), earlierBytes);
  // The history knows the capture where it is kept, never in the full folder.
  ASSERT_TRUE(waitFor([this] { return history().size() == 1; }));
  EXPECT_EQ(fs::path(history().front().path), pngs(heldFolder()).front());
}

}  // namespace
}  // namespace pictrove::x11test
