// What the performed commands write and answer: screenshots, the last
// capture, edits and pairs. Every one writes a new file and never touches the
// capture it starts from.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>
#include <QTimer>

#include <fstream>

#include "App/Recording/RecordingService.h"
#include "App/AI/AIController.h"
#include "App/History/HistoryService.h"
#include "App/Recording/RecordingController.h"
#include "Core/Agents/AgentTargets.h"
#include "Core/Base/ByteCountText.h"
#include "Core/Base/FilePath.h"
#include "Core/Capture/RememberedArea.h"
#include "Imaging/ImageExporter.h"
#include "Imaging/ImagingError.h"
#include "Platform/Fake/FakeAudioSource.h"
#include "Platform/Fake/FakeFrameSource.h"
#include "tests/App/AgentTestSupport.h"
#include "tests/Recording/MovieSupport.h"

namespace pictrove {
namespace {

using Choice = AgentApprovalChoice;

std::string bytesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every pixel its own: large as PNG, smaller as JPEG.
QImage noiseImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  std::uint32_t state = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      image.setPixel(x, y, qRgb(int(state >> 24), int(state >> 16) & 255, int(state >> 8) & 255));
    }
  return image;
}

// `file` among the recent captures, as a recording of the fixture's time.
void rememberRecording(AgentFixture& f, const std::filesystem::path& file) {
  HistoryEntry entry;
  entry.id = Uuid::random();
  entry.path = file.string();
  entry.kind = CaptureKind::recording;
  entry.date = f.fakes.now;
  f.historyService().remember(entry);
  f.fakes.now = Date{f.fakes.now.secondsSince1970 + 1};
}

class Performers : public ::testing::Test {
 protected:
  void SetUp() override {
    f.approver.answers = std::deque<Choice>(20, Choice::allowOnce);
    f.change([](CapturePreferences& p) { p.filenamePattern = "{kind} {mode} {app}"; });
  }

  // A capture the history knows, written as a PNG in the save folder.
  std::filesystem::path capture(const std::string& name, const QImage& image) {
    std::filesystem::path file = f.fakes.saveFolder() / name;
    auto format = AgentTargets::imageFormat(FilePath::extension(name)).value_or(ImageFormat::png);
    EXPECT_FALSE(ImageExporter::write(image, file, format, 0.9, 1));
    HistoryEntry entry;
    entry.id = Uuid::random();
    entry.path = file.string();
    entry.date = f.fakes.now;
    entry.pixelWidth = image.width();
    entry.pixelHeight = image.height();
    f.historyService().remember(entry);
    f.fakes.now = Date{f.fakes.now.secondsSince1970 + 1};
    return file;
  }

  Json ok(std::vector<std::string> words) {
    auto answer = f.send(std::move(words));
    EXPECT_TRUE(answer && answer->ok) << (answer ? answer->output : "no answer");
    return AgentFixture::result(answer);
  }

  // A recording the history knows: `seconds` of noise, which compresses
  // badly, made by ffmpeg.
  std::filesystem::path recording(const std::string& name, double seconds) {
    std::filesystem::path file = f.fakes.saveFolder() / name;
    std::filesystem::create_directories(file.parent_path());
    ProgramRun made = runProgram("/usr/bin/ffmpeg", {"-v", "error", "-nostdin", "-f", "lavfi", "-i",
                                                     "nullsrc=s=320x240:r=30,geq=random(1)*255:128:128", "-t",
                                                     std::to_string(seconds), "-c:v", "libx264", "-crf", "10",
                                                     "-pix_fmt", "yuv420p", file.string()});
    EXPECT_EQ(made.status, 0) << made.err;
    rememberRecording(f, file);
    return file;
  }

  std::vector<std::filesystem::path> scratchLeft() {
    return ModelFixture::files(f.fakes.folder.path() / "run" / "pictrove" / "Pictrove Agent");
  }

  AgentWireResponse refused(std::vector<std::string> words) {
    auto answer = f.send(std::move(words));
    EXPECT_TRUE(answer && !answer->ok);
    return answer.value_or(AgentWireResponse{});
  }

  AgentFixture f;
};

TEST_F(Performers, AScreenshotOfADisplayIsTheWholeDisplayWithoutThePointerAndIsRemembered) {
  f.change([](CapturePreferences& p) { p.showCursorInScreenshots = true; });
  Json result = ok({"shot", "--screen", "1", "--no-redact", "--json"});
  ASSERT_TRUE(result.is_object());
  std::filesystem::path file = result["file"].get<std::string>();
  EXPECT_EQ(file, f.fakes.saveFolder() / "Screenshot Full Screen.png");
  EXPECT_EQ(result["width"], 400);
  EXPECT_EQ(result["height"], 300);
  EXPECT_EQ(result["redacted"], false);
  EXPECT_FALSE(result.contains("hiddenAreas"));
  auto written = ImageExporter::load(file);
  ASSERT_TRUE(written);
  EXPECT_TRUE(samePixels(*written, f.fakes.screen.displayImages[1]));
  ASSERT_FALSE(f.history().entries.empty());
  EXPECT_EQ(f.history().entries.front().path, file.string());
  EXPECT_EQ(f.history().entries.front().bytes, std::int64_t(std::filesystem::file_size(file)));
  EXPECT_TRUE(f.fakes.sound.played.empty()) << "the shutter sound is off in the settings";
  ASSERT_EQ(f.agents().log().entries.size(), 1u);
  EXPECT_EQ(f.agents().log().entries.front().file, file.string());
}

TEST_F(Performers, AnAreaIsCutFromItsDisplayAndAWindowGetsItsPadding) {
  f.change([](CapturePreferences& p) {
    p.windowPadding = 16;
    p.windowPaddingBackground = PaddingBackground::black;
    p.playSound = true;
  });
  Json area = ok({"shot", "--area", "10,20,50,40", "--no-redact", "--json"});
  auto cut = ImageExporter::load(area["file"].get<std::string>());
  ASSERT_TRUE(cut);
  EXPECT_TRUE(samePixels(*cut, f.fakes.screen.displayImages[1].copy(10, 20, 50, 40)));
  EXPECT_EQ(f.fakes.sound.played.size(), 1u);

  f.fakes.screen.windowList = {WindowCandidate{7, Rect(0, 0, 100, 80), 0, 99, std::nullopt, "Notes", 1}};
  f.fakes.screen.windowImages[7] = patternImage(100, 80, 9);
  Json window = ok({"shot", "--window", "Notes", "--no-redact", "--json"});
  EXPECT_EQ(window["width"], 132);
  EXPECT_EQ(window["height"], 112);
  // The app token of the pattern takes "Unknown app" for a window without one.
  EXPECT_EQ(FilePath::lastComponent(window["file"].get<std::string>()), "Screenshot Window Unknown app.png");
  auto padded = ImageExporter::load(window["file"].get<std::string>());
  ASSERT_TRUE(padded);
  EXPECT_EQ(qRed(padded->pixel(0, 0)), 0);
  EXPECT_EQ(padded->pixel(16, 16), f.fakes.screen.windowImages[7].pixel(0, 0));
}

TEST_F(Performers, RedactionHidesSensitiveTextAndSaysHowManyAreas) {
  f.fakes.screen.displayList = {DisplayInfo{1, Rect(0, 0, 900, 200), 1}};
  f.fakes.screen.displayImages[1] = textImage(900, 200, QStringLiteral("Mail jane.doe@example.com"));
  Json result = ok({"shot", "--screen", "1", "--json"});
  EXPECT_EQ(result["redacted"], true);
  ASSERT_TRUE(result.contains("hiddenAreas"));
  EXPECT_GE(result["hiddenAreas"].get<int>(), 1);
  auto written = ImageExporter::load(result["file"].get<std::string>());
  ASSERT_TRUE(written);
  EXPECT_FALSE(samePixels(*written, f.fakes.screen.displayImages[1]));

  f.fakes.screen.displayImages[1] = textImage(900, 200, QStringLiteral(""));
  Json blank = ok({"shot", "--screen", "1", "--json"});
  EXPECT_EQ(blank["redacted"], true);
  EXPECT_EQ(blank["hiddenAreas"], 0);
}

TEST_F(Performers, RedactionLeavesTheMainThreadServingEvents) {
  f.fakes.screen.displayImages[1] = textImage(400, 300, QStringLiteral("write to jane.doe@example.com"));
  f.change([](CapturePreferences& p) { p.ai.copyText = true; });
  struct Case { std::vector<std::string> words; };
  capture("Shot.png", textImage(400, 300, QStringLiteral("write to jane.doe@example.com")));
  const Case cases[] = {{{"shot", "--screen", "1", "--json"}}, {{"last", "--json"}}, {{"last", "--ocr", "--json"}}};
  for (const auto& c : cases) {
    // A timer due at once fires while the request is still being worked on.
    std::optional<bool> firedWhileHandling;
    QTimer::singleShot(0, [&] { firedWhileHandling = f.agents().isHandling(); });
    Json result = ok(c.words);
    EXPECT_EQ(result["redacted"], true) << c.words.front();
    EXPECT_EQ(firedWhileHandling, true) << c.words.back();
    QCoreApplication::processEvents();
  }
}

TEST_F(Performers, OutChoosesTheFormatByItsExtensionAndNeverOverwrites) {
  std::filesystem::path folder = f.fakes.folder.path() / "out";
  std::filesystem::create_directories(folder);
  const std::string a = (folder / "a.JPG").string();
  Json first = ok({"shot", "--screen", "1", "--no-redact", "--out", a, "--json"});
  Json second = ok({"shot", "--screen", "1", "--no-redact", "--out", a, "--json"});
  EXPECT_EQ(first["file"], a);
  EXPECT_EQ(second["file"], (folder / "a 2.JPG").string());
  EXPECT_EQ(bytesOf(a).substr(0, 2), "\xFF\xD8");

  Json into = ok({"shot", "--screen", "1", "--no-redact", "--out", folder.string(), "--json"});
  EXPECT_EQ(into["file"], (folder / "Screenshot Full Screen.png").string());
  Json plain = ok({"shot", "--screen", "1", "--no-redact", "--out", (folder / "b").string(), "--json"});
  EXPECT_EQ(plain["file"], (folder / "b.png").string());

  auto gif = refused({"shot", "--screen", "1", "--out", (folder / "a.gif").string()});
  EXPECT_EQ(gif.code, AgentExitCode::usage);
  EXPECT_EQ(gif.output, "error: --out must end in .png, .jpg, .jpeg, .heic, or be a folder.");
  EXPECT_FALSE(std::filesystem::exists(folder / "a.gif"));
}

TEST_F(Performers, TheLabelOfSameAreaTravelsWithTheFileToLast) {
  RememberedArea(f.fakes.screen.displayList[0], Rect(0, 0, 40, 30)).save(f.fakes.defaults);
  Json labelled = ok({"same-area", "--label", "after", "--no-redact", "--json"});
  EXPECT_EQ(labelled["label"], "after");
  std::filesystem::path file = labelled["file"].get<std::string>();
  EXPECT_EQ(f.agents().label(file), AgentCaptureLabel::after);

  Json last = ok({"last", "--no-redact", "--json"});
  EXPECT_EQ(last["file"], file.string());
  EXPECT_EQ(last["label"], "after");

  Json unlabelled = ok({"same-area", "--no-redact", "--json"});
  EXPECT_FALSE(unlabelled.contains("label"));
  EXPECT_FALSE(f.agents().label(unlabelled["file"].get<std::string>()));
}

TEST_F(Performers, LastHandsBackARedactedCopyOrTheCaptureItself) {
  std::filesystem::path shot = capture("Shot.jpg", patternImage(60, 40));
  const std::string original = bytesOf(shot);

  Json redacted = ok({"last", "--json"});
  std::string copy = redacted["file"].get<std::string>();
  EXPECT_NE(copy, shot.string());
  EXPECT_TRUE(FilePath::isInside(copy, (f.fakes.folder.path() / "run" / "pictrove" / "Pictrove Agent").string()))
      << copy;
  EXPECT_EQ(FilePath::lastComponent(copy), "Shot.jpg");
  EXPECT_EQ(redacted["redacted"], true);
  EXPECT_EQ(redacted["hiddenAreas"], 0);
  EXPECT_EQ(bytesOf(shot), original);

  Json plain = ok({"last", "--no-redact", "--json"});
  EXPECT_EQ(plain["file"], shot.string());
  EXPECT_FALSE(plain.contains("hiddenAreas"));

  auto wrongKind = refused({"last", "--no-redact", "--out", (f.fakes.folder.path() / "x.png").string()});
  EXPECT_EQ(wrongKind.code, AgentExitCode::usage);
  EXPECT_EQ(wrongKind.output, "error: --out must end in .jpg, or be a folder.");
  Json asPng = ok({"last", "--out", (f.fakes.folder.path() / "x.png").string(), "--json"});
  EXPECT_EQ(bytesOf(asPng["file"].get<std::string>()).substr(1, 3), "PNG");
}

// A scrolling capture as tall as they come, its secret at the very bottom:
// read whole, and its copy and text hide the secret, which tesseract
// reads in the capture itself.
TEST_F(Performers, ATallCaptureIsRedactedToItsBottom) {
  f.change([](CapturePreferences& p) { p.ai.copyText = true; });
  const QImage tall = tallCapture(QStringLiteral("DATABASE_URL=postgres://app:Pg7mQv2LxW9rTk@db.internal/main"));
  const std::filesystem::path shot = capture("Tall.png", tall);
  const QRect bottom(0, 15840, 1400, 100);
  auto read = [&](const QImage& image) {
    const std::filesystem::path strip = f.fakes.folder.path() / "strip.png";
    image.copy(bottom).save(QString::fromStdString(strip.string()));
    return runProgram("/usr/bin/tesseract", {strip.string(), "stdout", "--psm", "6"}).out;
  };
  ASSERT_NE(read(tall).find("Pg7mQv2"), std::string::npos) << read(tall);

  Json redacted = ok({"last", "--ocr", "--json"});
  ASSERT_TRUE(redacted.is_object());
  EXPECT_EQ(redacted["redacted"], true);
  EXPECT_EQ(redacted["hiddenAreas"], 1);
  const std::string text = redacted["text"].get<std::string>();
  EXPECT_EQ(text.find("Pg7mQv2"), std::string::npos) << text;
  EXPECT_NE(text.find("postgres://[hidden]@db"), std::string::npos) << text;
  const auto copy = ImageExporter::load(redacted["file"].get<std::string>());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->size(), tall.size());
  const std::string shown = read(*copy);
  EXPECT_EQ(shown.find("Pg7mQv2"), std::string::npos) << shown;
  EXPECT_NE(shown.find("internal/main"), std::string::npos) << shown;
}

TEST_F(Performers, ARepeatedLastReusesItsRedactedCopyOnlyWhileNothingChanged) {
  const std::filesystem::path shot =
      capture("Mail.png", textImage(900, 200, QStringLiteral("Mail jane.doe@example.com")));
  Json first = ok({"last", "--json"});
  const std::filesystem::path firstCopy = first["file"].get<std::string>();
  const std::string redactedBytes = bytesOf(firstCopy);
  ASSERT_GE(first["hiddenAreas"].get<int>(), 1);

  Json again = ok({"last", "--json"});
  EXPECT_NE(again["file"], first["file"]);
  EXPECT_EQ(bytesOf(again["file"].get<std::string>()), redactedBytes);
  EXPECT_EQ(again["hiddenAreas"], first["hiddenAreas"]);

  // The agent may write over what it was handed: that is never handed on.
  std::ofstream(firstCopy, std::ios::binary | std::ios::trunc) << "scribbled";
  Json afterScribble = ok({"last", "--json"});
  auto reloaded = ImageExporter::load(afterScribble["file"].get<std::string>());
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(afterScribble["hiddenAreas"], first["hiddenAreas"]);

  // Another format is another copy.
  Json asJpeg = ok({"last", "--out", (f.fakes.folder.path() / "x.jpg").string(), "--json"});
  EXPECT_EQ(bytesOf(asJpeg["file"].get<std::string>()).substr(0, 2), "\xFF\xD8");

  // A capture rewritten in place is redacted afresh.
  const std::filesystem::path replacement = f.fakes.folder.path() / "replacement.png";
  ASSERT_FALSE(ImageExporter::write(textImage(900, 200, QStringLiteral("")), replacement, ImageFormat::png, 0.9, 1));
  std::filesystem::rename(replacement, shot);
  Json rewritten = ok({"last", "--json"});
  EXPECT_EQ(rewritten["hiddenAreas"], 0);
  EXPECT_NE(bytesOf(rewritten["file"].get<std::string>()), redactedBytes);
}

TEST_F(Performers, ScratchCopiesGoAfterAFewMinutesAndAtStart) {
  capture("Shot.png", patternImage(60, 40));
  const std::filesystem::path old = ok({"last", "--json"})["file"].get<std::string>();
  const std::filesystem::path fresh = ok({"last", "--json"})["file"].get<std::string>();
  ASSERT_TRUE(std::filesystem::exists(old) && std::filesystem::exists(fresh));
  const auto ago = std::filesystem::file_time_type::clock::now() - AgentController::scratchLife;
  std::filesystem::last_write_time(old.parent_path(), ago - std::chrono::seconds(1));
  f.agents().removeScratch(AgentController::scratchLife);
  EXPECT_FALSE(std::filesystem::exists(old.parent_path()));
  EXPECT_TRUE(std::filesystem::exists(fresh));
  // A start (and a quit) leaves none behind.
  f.agents().start(nullptr);
  EXPECT_FALSE(std::filesystem::exists(fresh));
}

TEST_F(Performers, LastSkipsCapturesWhoseFilesAreGone) {
  struct Case {
    const char* name;
    bool keepHistory;
    std::vector<std::string> words;
    std::string output;
  } cases[] = {
      {"no captures", true, {"last"}, "error: There are no recent captures yet."},
      {"history off", false, {"last"}, "error: Recent captures are off (Settings, General), so there is no last capture."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AgentFixture g;
    g.approver.answers = {Choice::allowOnce};
    g.change([&](CapturePreferences& p) { p.keepHistory = c.keepHistory; });
    auto answer = g.send(c.words);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->code, AgentExitCode::failed);
    EXPECT_EQ(answer->output, c.output);
  }
  std::filesystem::path older = capture("Older.png", patternImage(30, 20));
  std::filesystem::path newer = capture("Newer.png", patternImage(30, 20));
  std::filesystem::remove(newer);
  EXPECT_EQ(ok({"last", "--no-redact", "--json"})["file"], older.string());
}

TEST_F(Performers, EditsWriteBesideTheCaptureUnderNewNames) {
  std::filesystem::path shot = capture("Shot.png", patternImage(80, 60));
  const std::string original = bytesOf(shot);
  Json first = ok({"edit", "crop", shot.string(), "--rect", "10,10,30,20", "--no-redact", "--json"});
  Json second = ok({"edit", "crop", "last", "--rect", "10,10,30,20", "--no-redact", "--json"});
  EXPECT_EQ(first["file"], (f.fakes.saveFolder() / "Shot cropped.png").string());
  EXPECT_EQ(first["width"], 30);
  EXPECT_EQ(first["height"], 20);
  // "last" is now the first crop, so the second is a crop of the crop.
  EXPECT_EQ(second["file"], (f.fakes.saveFolder() / "Shot cropped cropped.png").string());
  Json third = ok({"edit", "crop", shot.string(), "--rect", "0,0,5,5", "--no-redact", "--json"});
  EXPECT_EQ(third["file"], (f.fakes.saveFolder() / "Shot cropped 2.png").string());
  EXPECT_EQ(bytesOf(shot), original);
  auto cropped = ImageExporter::load(first["file"].get<std::string>());
  ASSERT_TRUE(cropped);
  EXPECT_TRUE(samePixels(*cropped, patternImage(80, 60).copy(10, 10, 30, 20)));

  // The pattern is smaller as PNG than as JPEG; noise is not.
  std::filesystem::path noisy = capture("Noisy.png", noiseImage(80, 60));
  Json compressed = ok({"edit", "compress", noisy.string(), "--no-redact", "--json"});
  EXPECT_EQ(compressed["file"], (f.fakes.saveFolder() / "Noisy compressed.jpg").string());
}

TEST_F(Performers, EditsRefuseFilesOutsideRecentCaptures) {
  std::filesystem::path shot = capture("Shot.png", patternImage(20, 20));
  std::filesystem::path stranger = f.fakes.folder.path() / "stranger.png";
  std::filesystem::copy_file(shot, stranger);
  std::filesystem::path link = f.fakes.folder.path() / "link.png";
  std::filesystem::create_symlink(shot, link);

  auto outside = refused({"edit", "crop", stranger.string(), "--rect", "0,0,5,5"});
  EXPECT_EQ(outside.code, AgentExitCode::usage);
  EXPECT_EQ(outside.output, "error: Agents can only edit captures in Recent Captures.");
  // Through a link, or with a parent step, it is the same capture.
  ok({"edit", "crop", link.string(), "--rect", "0,0,5,5", "--no-redact"});
  ok({"edit", "crop", (f.fakes.saveFolder() / ".." / "Desktop" / "Shot.png").string(), "--rect", "0,0,5,5",
      "--no-redact"});

  std::filesystem::remove(shot);
  auto gone = refused({"edit", "crop", shot.string(), "--rect", "0,0,5,5"});
  EXPECT_EQ(gone.output, "error: Shot.png doesn't exist anymore.");
}

// Compressing never writes a file larger than the capture: a flat picture is
// smaller as PNG than as any JPEG, and stays the only file.
TEST_F(Performers, ACompressedImageIsWrittenOnlyWhenItIsSmaller) {
  QImage flatPicture(400, 300, QImage::Format_RGB32);
  flatPicture.fill(qRgb(40, 90, 200));
  const std::filesystem::path flat = capture("Flat.png", flatPicture);
  const auto before = ModelFixture::files(f.fakes.saveFolder());
  const std::size_t remembered = f.history().entries.size();
  const std::string size = ByteCountText::file(std::int64_t(std::filesystem::file_size(flat)));
  struct Case {
    std::vector<std::string> words;
    std::string note;
  } cases[] = {
      {{"edit", "compress", flat.string(), "--size", "5", "--no-redact", "--json"},
       "Flat.png is already smaller than 5 MB (" + size + "), so nothing was written."},
      {{"edit", "compress", flat.string(), "--quality", "0.7", "--no-redact", "--json"},
       "A compressed copy of Flat.png wouldn't be smaller ("},
  };
  for (const Case& c : cases) {
    Json result = ok(c.words);
    EXPECT_FALSE(result.contains("file")) << result.dump();
    EXPECT_EQ(result["kind"], "screenshot");
    EXPECT_EQ(result["note"].get<std::string>().rfind(c.note, 0), 0u) << result["note"];
  }
  EXPECT_EQ(ModelFixture::files(f.fakes.saveFolder()), before);
  EXPECT_EQ(f.history().entries.size(), remembered);
  EXPECT_FALSE(f.agents().log().entries.front().file);

  // Noise is large as PNG: a copy within the goal is smaller, and written.
  const std::filesystem::path busy = capture("Busy.png", noiseImage(300, 200));
  const auto busyBytes = std::filesystem::file_size(busy);
  for (const std::string& goal : {std::string("5"), std::to_string(double(busyBytes) / 4 / 1'000'000)}) {
    Json written = ok({"edit", "compress", busy.string(), "--size", goal, "--no-redact", "--json"});
    ASSERT_TRUE(written.contains("file")) << written.dump();
    const auto bytes = std::filesystem::file_size(written["file"].get<std::string>());
    EXPECT_LT(bytes, busyBytes);
    EXPECT_LE(double(bytes), std::stod(goal) * 1'000'000);
    EXPECT_EQ(f.history().entries.front().path, written["file"]);
  }
}

TEST_F(Performers, ARecordingIsCompressedToItsGoalAsAnMp4BesideIt) {
  f.change([](CapturePreferences& p) { p.recording.compressTargetMB = 0.3; });
  const std::filesystem::path clip = recording("Demo.mov", 2);
  const auto clipBytes = std::filesystem::file_size(clip);
  ASSERT_GT(clipBytes, 300'000u) << "the fixture: larger than the goal";

  // Without --size, the Recording size limit; a MOV becomes an MP4.
  Json fitted = ok({"edit", "compress", clip.string(), "--no-redact", "--json"});
  const std::filesystem::path copy = f.fakes.saveFolder() / "Demo compressed.mp4";
  EXPECT_EQ(fitted["file"], copy.string());
  EXPECT_EQ(fitted["kind"], "recording");
  EXPECT_EQ(fitted["redacted"], false);
  EXPECT_FALSE(fitted.contains("note")) << fitted["note"];
  EXPECT_LE(std::filesystem::file_size(copy), 300'000u);
  EXPECT_EQ(probe(copy, "stream=codec_name", "v"), "h264\n");
  EXPECT_NEAR(probedNumber(copy, "format=duration"), 2.0, 1.0 / 30 + 0.01);
  EXPECT_TRUE(decodesCleanly(copy));
  EXPECT_EQ(fitted["width"], std::stoll(probe(copy, "stream=width", "v")));
  const HistoryEntry& entry = f.history().entries.front();
  EXPECT_EQ(entry.path, copy.string());
  EXPECT_EQ(entry.kind, CaptureKind::recording);
  EXPECT_EQ(entry.bytes, std::int64_t(std::filesystem::file_size(copy)));
  EXPECT_EQ(std::filesystem::file_size(clip), clipBytes) << "the source is never changed";

  // A goal no copy can meet: the smallest one, and the note says so.
  Json smallest = ok({"edit", "compress", clip.string(), "--size", "0.01", "--no-redact", "--json"});
  EXPECT_EQ(smallest["file"], (f.fakes.saveFolder() / "Demo compressed 2.mp4").string());
  EXPECT_EQ(smallest["note"], "The recording is too long to fit, so this is the smallest copy.");
  EXPECT_LT(std::filesystem::file_size(smallest["file"].get<std::string>()), clipBytes);
  EXPECT_TRUE(scratchLeft().empty());

  struct Refusal {
    std::vector<std::string> words;
    AgentExitCode code;
    std::string output;
  } refusals[] = {
      {{"edit", "crop", clip.string(), "--rect", "0,0,5,5", "--no-redact"}, AgentExitCode::usage,
       "error: Only compress works on recordings."},
      {{"edit", "compress", clip.string()}, AgentExitCode::usage,
       "error: Recordings can't be redacted. Ask again with --no-redact (redact false)."},
      {{"edit", "compress", clip.string(), "--no-redact", "--out", (f.fakes.folder.path() / "a.mov").string()},
       AgentExitCode::usage, "error: --out must end in .mp4, or be a folder."},
  };
  for (const Refusal& r : refusals) {
    auto answer = refused(r.words);
    EXPECT_EQ(answer.code, r.code) << r.output;
    EXPECT_EQ(answer.output, r.output);
  }
  EXPECT_FALSE(std::filesystem::exists(f.fakes.folder.path() / "a.mov"));
  EXPECT_TRUE(scratchLeft().empty());
}

// A recording that already meets the goal gets no larger copy: a still
// picture with faint sound, each at a rate below what a copy is given.
TEST_F(Performers, ARecordingWithinItsGoalIsLeftAlone) {
  const std::filesystem::path clip = f.fakes.saveFolder() / "Still.mp4";
  std::filesystem::create_directories(f.fakes.saveFolder());
  ProgramRun made = runProgram("/usr/bin/ffmpeg", {"-v", "error", "-nostdin", "-f", "lavfi", "-i",
                                                   "color=c=blue:s=320x240:r=30", "-f", "lavfi", "-i",
                                                   "sine=r=44100", "-t", "3", "-c:v", "libx264", "-crf", "51",
                                                   "-c:a", "aac", "-b:a", "16k", "-ac", "1", clip.string()});
  ASSERT_EQ(made.status, 0) << made.err;
  rememberRecording(f, clip);
  const auto before = ModelFixture::files(f.fakes.saveFolder());
  Json left = ok({"edit", "compress", "last", "--size", "50", "--no-redact", "--json"});
  EXPECT_FALSE(left.contains("file")) << left.dump();
  EXPECT_EQ(left["kind"], "recording");
  EXPECT_EQ(left["note"], "Still.mp4 is already smaller than 50 MB (" +
                              ByteCountText::file(std::int64_t(std::filesystem::file_size(clip))) +
                              "), so nothing was written.");
  EXPECT_EQ(ModelFixture::files(f.fakes.saveFolder()), before);
  EXPECT_TRUE(scratchLeft().empty());
}

// Holds a finished recording in its save until told.
struct HeldCompressor final : VideoCompressor {
  void compress(const std::filesystem::path&, const RecordingPlan::PostProcessing&, const std::filesystem::path&,
                const std::string&, std::function<void(double)>, std::function<void(Outcome)> finish) override {
    done = std::move(finish);
  }
  std::function<void(Outcome)> done;
};

TEST(AgentEdits, ARecordingIsntCompressedWhileOneIsBeingSaved) {
  AgentFixture f;
  HeldCompressor held;
  f.fakes.compressor = &held;
  f.fakes.makeFrameSource = [] { return std::unique_ptr<FrameSource>(std::make_unique<FakeFrameSource>()); };
  f.fakes.makeAudioSource = [] { return std::unique_ptr<AudioSource>(std::make_unique<FakeAudioSource>()); };
  f.approver.answers = {AgentApprovalChoice::allowOnce};
  f.change([](CapturePreferences& p) {
    p.recording.countdownSeconds = 0;
    p.recording.autoCompress = true;
  });
  const std::filesystem::path clip = f.fakes.saveFolder() / "Earlier.mp4";
  std::filesystem::create_directories(f.fakes.saveFolder());
  writeMovie(clip, 1, 320, 240, false);
  rememberRecording(f, clip);

  RecordingController& recorder = f.recording().recorder();
  ASSERT_FALSE(recorder.start(RecordingTarget::wholeDisplay(f.fakes.screen.displayList.front())));
  QTest::qWait(400);
  recorder.stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return bool(held.done); }, 20000)) << "the save never reached compression";
  ASSERT_TRUE(recorder.isProcessing());
  auto busy = f.send({"edit", "compress", clip.string(), "--no-redact"});
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->code, AgentExitCode::busy);
  EXPECT_EQ(busy->output, "error: Pictrove is saving a recording. Try again when it's done.");
  EXPECT_TRUE(f.approver.asked.empty()) << "refused before the person is asked";

  held.done(std::string("Stopped for the test."));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !recorder.isProcessing(); }, 20000));
}

TEST_F(Performers, ApprovalShowsTheEditFolderWithALeadingHomeOnly) {
  std::filesystem::path shot = capture("Shot.png", patternImage(20, 20));
  f.approver.answers = {Choice::deny};
  f.send({"edit", "crop", shot.string(), "--rect", "0,0,5,5"});
  ASSERT_EQ(f.approver.asked.size(), 1u);
  EXPECT_NE(f.approver.asked.back().details.find("Saved to: ~/Desktop\n"), std::string::npos)
      << f.approver.asked.back().details;

  // The home folder's path inside another path is not shortened.
  std::filesystem::path elsewhere = f.fakes.folder.path() / "x" / f.fakes.paths.home.relative_path() / "y.png";
  f.approver.answers = {Choice::deny};
  f.send({"shot", "--screen", "1", "--out", elsewhere.string()});
  EXPECT_NE(f.approver.asked.back().details.find("Saved to: " + elsewhere.string()), std::string::npos)
      << f.approver.asked.back().details;
}

TEST_F(Performers, PairsCheckTheSwitchAndTheInputsBeforeAsking) {
  std::filesystem::path before = capture("Before.png", patternImage(40, 30, 1));
  std::filesystem::path after = capture("After.png", patternImage(40, 30, 2));
  auto off = refused({"pair", "--before", before.string(), "--after", after.string()});
  EXPECT_EQ(off.code, AgentExitCode::featureOff);
  EXPECT_EQ(off.output, "error: Before and after pairs is off. Turn it on in Pictrove Settings, General.");

  f.change([](CapturePreferences& p) { p.beforeAfterPairs = true; });
  std::string twice = (f.fakes.saveFolder() / ".." / "Desktop" / "After.png").string();
  auto same = refused({"pair", "--before", twice, "--after", after.string()});
  EXPECT_EQ(same.output, "error: --before and --after are the same capture. Pick two different ones.");
  auto unlabelled = refused({"pair", "--before", "last-before", "--after", after.string()});
  EXPECT_EQ(unlabelled.output,
            "error: There is no capture labelled before yet. Take one with same-area --label before.");
  EXPECT_TRUE(f.approver.asked.empty());
}

TEST_F(Performers, AStillPairJoinsTheHistoryAndAGifDoesNot) {
  f.change([](CapturePreferences& p) { p.beforeAfterPairs = true; });
  std::filesystem::path before = capture("Before.png", patternImage(40, 30, 1));
  std::filesystem::path after = capture("After.png", patternImage(40, 30, 2));
  f.attributes.set(before, AgentController::labelAttribute, "before");
  f.attributes.set(after, AgentController::labelAttribute, "after");

  Json still = ok({"pair", "--before", "last-before", "--after", "last-after", "--layout", "stacked", "--no-redact",
                   "--json"});
  EXPECT_EQ(still["file"], (f.fakes.saveFolder() / "After before and after.png").string());
  EXPECT_EQ(still["note"], "Stacked.");
  EXPECT_EQ(still["kind"], "screenshot");
  EXPECT_EQ(f.history().entries.front().path, still["file"]);
  EXPECT_FALSE(f.agents().label(still["file"].get<std::string>()));

  std::size_t remembered = f.history().entries.size();
  Json gif = ok({"pair", "--before", before.string(), "--after", after.string(), "--gif", "--json"});
  EXPECT_EQ(gif["file"], (f.fakes.saveFolder() / "After before and after.gif").string());
  EXPECT_FALSE(gif.contains("kind"));
  EXPECT_EQ(gif["note"], "2 frames, 1.2 seconds each, looping.");
  EXPECT_EQ(gif["redacted"], true);
  EXPECT_EQ(gif["hiddenAreas"], 0);
  EXPECT_EQ(f.history().entries.size(), remembered);
}

TEST_F(Performers, HistorySearchAnswersTheBestTenAndHidesSensitiveNames) {
  f.change([](CapturePreferences& p) { p.ai.search = true; });
  ASSERT_TRUE(ModelFixture::settleFiles());  // the index file read
  for (int i = 0; i < 25; ++i) {
    const std::string name = "Shot " + std::to_string(i) + ".png";
    // What naming learnt before the capture entered the history.
    AIController::NamedCapture& named = f.ai().namedCaptures[(f.fakes.saveFolder() / name).string()];
    if (i == 24) named.smartName = "card 4111 1111 1111 1111";
    RecognizedLine line;
    line.text = "the invoice for march";
    named.page = RecognizedPage({line});
    capture(name, patternImage(10, 10, i));
  }

  Json found = ok({"history", "search", "invoice", "--json"});
  ASSERT_TRUE(found["matches"].is_array());
  ASSERT_EQ(found["matches"].size(), 10u);
  EXPECT_EQ(found["redacted"], true);
  // Newest first among equal scores: the named one is the newest.
  EXPECT_EQ(found["matches"][0]["name"], "card [hidden]");
  EXPECT_TRUE(found["matches"][0]["snippet"].get<std::string>().find("invoice") != std::string::npos);
  Json visible = ok({"history", "search", "invoice", "--no-redact", "--json"});
  EXPECT_EQ(visible["matches"][0]["name"], "card 4111 1111 1111 1111");
  Json none = ok({"history", "search", "zebra", "--json"});
  EXPECT_TRUE(none["matches"].is_array() && none["matches"].empty());

  std::filesystem::path folder = f.fakes.folder.path() / "exports";
  std::filesystem::create_directories(folder);
  Json exported = ok({"history", "search", "invoice", "--json", "--out", folder.string() + "/"});
  EXPECT_EQ(exported["file"], (folder / "Capture search.json").string());
  Json again = ok({"history", "search", "invoice", "--json", "--out", folder.string() + "/"});
  EXPECT_EQ(again["file"], (folder / "Capture search 2.json").string());
  auto written = json::parse(bytesOf(folder / "Capture search.json"));
  ASSERT_TRUE(written);
  EXPECT_EQ((*written)["matches"].size(), 10u);
  EXPECT_FALSE(written->contains("file"));
  ok({"history", "search", "invoice", "--out", folder.string() + "/"});
  EXPECT_TRUE(std::filesystem::exists(folder / "Capture search.txt"));
  ok({"history", "search", "invoice", "--out", (folder / "results.json").string()});
  EXPECT_TRUE(json::parse(bytesOf(folder / "results.json")).has_value()) << "the extension decides";
  auto wrong = refused({"history", "search", "invoice", "--out", (folder / "results.csv").string()});
  EXPECT_EQ(wrong.output, "error: --out must end in .json, .txt, or be a folder.");
}

}  // namespace
}  // namespace pictrove
