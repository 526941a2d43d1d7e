// The background compressor for real, on ffmpeg-made clips: alone, and
// behind the notch's drop handler.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QPushButton>
#include <QThread>
#include <QTest>

#include "App/Compression/BackgroundCompressor.h"
#include "App/Notch/NotchDropHandler.h"
#include "App/Recording/RecordingService.h"
#include "App/Shell/DesktopService.h"
#include "App/Shell/AppModel.h"
#include "Background/Background.h"
#include "Core/Base/FileMode.h"
#include "Core/Base/FilePath.h"
#include "tests/App/CaptureServiceFixture.h"
#include "tests/Support/ProgramRun.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// Makes a clip of a 320x240 test pattern at 30 frames a second with a sine tone. Both sources are
// endless, so -t is what ends the file, and ffmpeg picks the container from the extension in the
// name. A failure is recorded and the path returned all the same, so a missing clip shows up again
// in the caller's checks.
fs::path makeClip(const fs::path& folder, const std::string& name, double seconds) {
  fs::create_directories(folder);
  fs::path clip = folder / name;
  ProgramRun made = runProgram("/usr/bin/ffmpeg", {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                                   "testsrc2=s=320x240:r=30", "-f", "lavfi", "-i", "sine=r=44100",
                                                   "-t", std::to_string(seconds), "-c:v", "libx264", "-c:a", "aac",
                                                   clip.string()});
  EXPECT_EQ(made.status, 0) << made.err;
  return clip;
}

// The limit is decimal, 10,000,000 bytes and not 10 x 1,048,576. Sound is kept, so the audio track
// counts towards it as well.
RecordingPlan::PostProcessing tenMegabytes() {
  RecordingPlan::PostProcessing post;
  post.compress = true;
  post.targetBytes = 10'000'000;
  post.keepSound = true;
  return post;
}

TEST(BackgroundCompressor, ReportsOnTheMainThreadAndAtMostTwentyTimesASecond) {
  TemporaryFolder folder;
  fs::path clip = makeClip(folder.path(), "clip.mp4", 3);
  BackgroundCompressor compressor;
  std::vector<double> reports;
  int dones = 0;
  bool onMainThread = true;
  VideoCompressor::Outcome outcome;
  QElapsedTimer timer;
  timer.start();
  compressor.compress(clip, tenMegabytes(), folder.path() / "out", "Compressed.mp4",
                      [&](double f) {
                        // Starts true and can only turn false, so a single callback on another
                        // thread is remembered to the end.
                        onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
                        reports.push_back(f);
                      },
                      [&](VideoCompressor::Outcome o) {
                        onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
                        ++dones;
                        outcome = std::move(o);
                      });
  ASSERT_TRUE(QTest::qWaitFor([&] { return dones > 0; }, 60000));
  // Taken before the extra wait below, so that idle time doesn't raise the number of reports
  // allowed.
  double seconds = timer.elapsed() / 1000.0;
  // Gives a second, unwanted answer time to arrive before the answers are counted.
  QTest::qWait(50);
  EXPECT_EQ(dones, 1);
  EXPECT_TRUE(onMainThread);
  // Twenty reports a second plus two to spare: a run of 1.5 seconds may send at most 32.
  EXPECT_LE(double(reports.size()), seconds * 20 + 2);
  // The outcome holds a Result when a file was made and a message as a string when none was.
  ASSERT_TRUE(std::holds_alternative<VideoCompressor::Result>(outcome));
  const auto& result = std::get<VideoCompressor::Result>(outcome);
  EXPECT_EQ(result.file, folder.path() / "out" / "Compressed.mp4");
  EXPECT_TRUE(result.metTarget);
  EXPECT_EQ(result.pixelWidth, 320);
  EXPECT_EQ(compressor.running(), 0u);
}

TEST(BackgroundCompressor, QuittingStopsAndWaitsLeavingNoFile) {
  TemporaryFolder folder;
  fs::path clip = makeClip(folder.path(), "clip.mp4", 6);
  bool called = false;
  {
    // The inner block ends the compressor's life while its work may still be going on, as happens
    // when the app quits.
    BackgroundCompressor compressor;
    compressor.compress(clip, tenMegabytes(), folder.path() / "out", "Compressed.mp4", {},
                        [&](VideoCompressor::Outcome) { called = true; });
    // Lets the work get under way, so that the end of the block normally interrupts it.
    QTest::qWait(200);
  }  // its end asks the compression to stop
  // As at quit, once the compressor is gone: the background work is waited for.
  ASSERT_TRUE(Background::stopAll(std::chrono::seconds(10)));
  // Runs the event loop once more, so an answer still queued for this thread would be delivered
  // now and set the flag.
  QTest::qWait(20);
  EXPECT_FALSE(called) << "nothing reaches a compressor that is gone";
  EXPECT_FALSE(fs::exists(folder.path() / "out" / "Compressed.mp4"));
  // A stop before the work began leaves no folder at all.
  if (fs::exists(folder.path() / "out"))
    for (const auto& entry : fs::directory_iterator(folder.path() / "out"))
      ADD_FAILURE() << "left behind: " << entry.path();
}

// Cancelling stops the work, yet each compression still answers, once.
TEST(BackgroundCompressor, CancellingStopsEveryCompressionAndEachAnswersOnce) {
  TemporaryFolder folder;
  fs::path clip = makeClip(folder.path(), "clip.mp4", 6);
  BackgroundCompressor compressor;
  std::vector<VideoCompressor::Outcome> outcomes;
  // Different names keep the two results apart in the one output folder.
  for (std::string name : {"One.mp4", "Two.mp4"})
    compressor.compress(clip, tenMegabytes(), folder.path() / "out", name, {},
                        [&](VideoCompressor::Outcome o) { outcomes.push_back(std::move(o)); });
  QTest::qWait(200);
  // Both must still be unfinished here, or there would be nothing to cancel; the six-second clip
  // is there to keep them busy past the wait.
  EXPECT_EQ(compressor.running(), 2u);
  compressor.cancelAll();
  // Unlike destroying the compressor, cancelAll leaves it alive to answer, so both callbacks are
  // expected to run.
  ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.size() == 2; }, 20000));
  QTest::qWait(50);
  EXPECT_EQ(outcomes.size(), 2u);
  for (const auto& outcome : outcomes) {
    // A cancelled compression answers through the same callback as a failed one, with a message in
    // place of a Result.
    ASSERT_TRUE(std::holds_alternative<std::string>(outcome));
    EXPECT_EQ(std::get<std::string>(outcome), "Compression was cancelled.");
  }
  EXPECT_EQ(compressor.running(), 0u);
  if (fs::exists(folder.path() / "out"))
    for (const auto& entry : fs::directory_iterator(folder.path() / "out"))
      ADD_FAILURE() << "left behind: " << entry.path();
}

TEST(BackgroundCompressor, AnUnreadableVideoIsTold) {
  TemporaryFolder folder;
  std::ofstream(folder.path() / "notes.mp4") << "text";
  BackgroundCompressor compressor;
  // Empty until the callback runs, which tells "no answer yet" from an answer that is an error.
  std::optional<VideoCompressor::Outcome> outcome;
  compressor.compress(folder.path() / "notes.mp4", tenMegabytes(), folder.path() / "out", "Compressed.mp4", {},
                      [&](VideoCompressor::Outcome o) { outcome = std::move(o); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 20000));
  ASSERT_TRUE(std::holds_alternative<std::string>(*outcome));
  EXPECT_EQ(std::get<std::string>(*outcome),
            "This file can't be read as a video. Try exporting it again from the app that made it.");
}

// `clip` dropped on the notch and compressed for real: the files it saved.
// `revealed` gets what the notice's Show in Folder shows.
std::vector<fs::path> dropped(CaptureServiceFixture& fx, const fs::path& clip,
                              std::vector<fs::path>* revealed = nullptr) {
  std::vector<std::optional<double>> progress;
  NotchDropHandler handler(
      {fx.state(), fx.fakes.paths, fx.fakes.alerts, fx.toast, fx.capture(), fx.recordings, fx.windows},
      [&](std::optional<double> p) { progress.push_back(p); });
  BackgroundCompressor compressor;
  // The handler is given only the address, so the compressor has to stay alive until the wait
  // below is over.
  handler.compressor = &compressor;
  handler.reveal = [revealed](const fs::path& p) {
    if (revealed != nullptr) revealed->push_back(p);
  };
  handler.handle(clip);
  // The handler reports an empty value when its work has ended. An empty list means nothing was
  // reported yet, and it must be ruled out before back() is called.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !progress.empty() && !progress.back().has_value(); }, 60000));
  return fx.recordings.finished;
}

TEST(BackgroundCompressor, ADroppedClipLandsCompressedInTheSaveFolder) {
  CaptureServiceFixture fx;
  ModelFixture& f = fx.fakes;
  fs::path clip = makeClip(f.folder.path() / "in", "Demo.mov", 2);
  std::vector<fs::path> revealed;
  std::vector<fs::path> finished = dropped(fx, clip, &revealed);
  ASSERT_EQ(finished.size(), 1u) << (f.alerts.shown.empty() ? "" : f.alerts.shown.front().first);
  // The name is the dropped file's without its extension, then " compressed", and the ending is
  // .mp4 although a .mov came in.
  EXPECT_EQ(finished[0], f.saveFolder() / "Demo compressed.mp4");
  EXPECT_TRUE(fs::exists(finished[0]));
  // The drops folder under the run folder must be left empty once the result has been moved on.
  EXPECT_TRUE(ModelFixture::files(f.folder.path() / "run" / "pictrove" / "Pictrove Drops").empty());
  EXPECT_TRUE(fs::exists(clip));
  EXPECT_TRUE(f.alerts.shown.empty());
  // Said where it went, with the folder a click away.
  EXPECT_EQ(fx.toast.currentMessage().toStdString(),
            "Saved Demo compressed.mp4 in " + FilePath::abbreviatingHome(f.saveFolder().string(), f.paths.home.string()));
  auto* show = fx.toast.current() != nullptr ? fx.toast.current()->findChild<QPushButton*>("ToastAction") : nullptr;
  ASSERT_NE(show, nullptr);
  show->click();
  EXPECT_EQ(revealed, std::vector<fs::path>{finished[0]});
  // Made privately, kept with the mode the person's files get.
  struct stat info {};
  ASSERT_EQ(::stat(finished[0].c_str(), &info), 0);
  // st_mode also carries the file type, which the mask removes: a regular file with 0100644 leaves
  // 0644 to compare.
  EXPECT_EQ(info.st_mode & 07777, FileMode::kept());
}

// A compressed copy is a recording that has just ended: the history has it
// and the after-capture plan for recordings delivers it.
TEST(BackgroundCompressor, ACompressedCopyIsHandedOnAsAFinishedRecording) {
  struct Case {
    AfterCaptureAction after;
    // What each action should lead to: whether the history's file lies directly in the save
    // folder, and whether the clipboard holds that file.
    bool inSaveFolder, copied;
  } cases[] = {
      {AfterCaptureAction::copyAndSave, true, true},
      {AfterCaptureAction::save, true, false},
      {AfterCaptureAction::copy, false, true},  // kept in the history's folder only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toString(c.after));
    // A new fixture for each case, so the history and the clipboard hold nothing from the case
    // before.
    ModelFixture f;
    AppModel& model = f.model();
    f.change([&](CapturePreferences& p) { p.afterRecording = c.after; });
    fs::path clip = makeClip(f.folder.path() / "in", "Demo.mov", 2);
    bool drained = false;
    const ShellWindows noEditor;
    NotchDropHandler handler({model.state(), f.paths, f.alerts, model.desktopService().toast(), model.capture(),
                              model.recording(), noEditor},
                             [&](std::optional<double> p) { drained = !p.has_value(); });
    BackgroundCompressor compressor;
    handler.compressor = &compressor;
    handler.handle(clip);
    ASSERT_TRUE(QTest::qWaitFor([&] { return drained; }, 60000));
    // The end of progress doesn't mean the history has its entry yet, so that is waited for
    // separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.history().entries.empty(); }, 20000))
        << (f.alerts.shown.empty() ? "" : f.alerts.shown.front().second);
    const HistoryEntry entry = model.history().entries.front();
    EXPECT_EQ(entry.kind, CaptureKind::recording);
    EXPECT_EQ(fs::path(entry.path).filename(), "Demo compressed.mp4");
    EXPECT_EQ(fs::path(entry.path).parent_path() == f.saveFolder(), c.inSaveFolder) << entry.path;
    EXPECT_TRUE(fs::exists(entry.path));
    EXPECT_EQ(entry.pixelWidth, 320);
    EXPECT_EQ(entry.pixelHeight, 240);
    // An empty clipboard compares unequal to any path, so the save case, which copies nothing,
    // gives false as expected.
    EXPECT_EQ(f.clipboard.file == std::optional(fs::path(entry.path)), c.copied);
    EXPECT_TRUE(fs::exists(clip)) << "the dropped file stays";
  }
}

// A clip already smaller than a copy at the size limit would be: no copy,
// and a note that says why.
TEST(BackgroundCompressor, ACopyThatWouldntBeSmallerIsNotWritten) {
  CaptureServiceFixture fx;
  ModelFixture& f = fx.fakes;
  fs::create_directories(f.folder.path() / "in");
  fs::path clip = f.folder.path() / "in" / "Still.mp4";
  // A flat grey picture without sound at a very high CRF makes a tiny file, which leaves a second
  // encoding next to nothing to gain.
  ProgramRun made = runProgram("/usr/bin/ffmpeg", {"-v", "error", "-nostdin", "-f", "lavfi", "-i",
                                                   "color=c=gray:s=320x240:r=30:d=2", "-c:v", "libx264", "-crf", "45",
                                                   clip.string()});
  ASSERT_EQ(made.status, 0) << made.err;
  // Progress ends here too, so the helper returns normally, with no finished recording in its
  // list.
  EXPECT_TRUE(dropped(fx, clip).empty());
  EXPECT_TRUE(ModelFixture::files(f.saveFolder()).empty());
  ASSERT_EQ(f.alerts.shown.size(), 1u);
  EXPECT_EQ(f.alerts.shown[0].first, "About Still.mp4");
  // The message is checked by its beginning and its ending; the text in the parentheses between
  // them varies with the encoder and isn't compared.
  EXPECT_EQ(f.alerts.shown[0].second.rfind("A compressed copy wouldn't be smaller (", 0), 0u) << f.alerts.shown[0].second;
  EXPECT_TRUE(f.alerts.shown[0].second.ends_with("), so none was written.")) << f.alerts.shown[0].second;
  EXPECT_TRUE(ModelFixture::files(f.folder.path() / "run" / "pictrove" / "Pictrove Drops").empty());
}

}  // namespace
}  // namespace pictrove
