// The media module and the text worker as the application reaches them:
// through the forwarders, the module loaded from its file on first use, the
// worker started. This executable links none of their libraries, like the
// application.

#include "MediaModule/MediaModule.h"

#include <signal.h>

#include <fstream>
#include <future>
#include <set>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>

#include "CompressionEngine/Media/Transcoder.h"
#include "CompressionEngine/Media/VideoInspector.h"
#include "Imaging/FaceDetector.h"
#include "Imaging/HeicCodec.h"
#include "Imaging/TextReader.h"
#include "Imaging/TextRecognition.h"
#include "MediaModule/TextWorkers.h"
#include "Recording/MovieFrames.h"
#include "Recording/RecordingSegments.h"
#include "Recording/RecordingTrimmer.h"
#include "tests/Imaging/ImagingTestSupport.h"
#include "tests/Recording/MovieSupport.h"
#include "tests/Support/ProgramRun.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// What the module and the worker bring in; none of it belongs in memory at
// rest, and the text libraries never in this process.
const std::vector<std::string> mediaLibraries{"libavcodec", "libavformat", "libavfilter", "libswscale", "libraw",
                                              "libheif",    "pictrove-media"};
// Kept apart from the media libraries because the rule is stricter: these may be mapped in the
// worker but at no time in this process.
const std::vector<std::string> textLibraries{"libtesseract", "liblept", "libopencv", "pictrove-text"};

// The names of `names` found in `lines` (a maps file or ldd's output).
std::set<std::string> namesIn(const std::string& lines, const std::vector<std::string>& names) {
  // Plain substring search, so `libavcodec` is found whatever folder or version number stands
  // around it.
  std::set<std::string> found;
  for (const auto& name : names)
    if (lines.find(name) != std::string::npos) found.insert(name);
  return found;
}

// The maps file lists what is mapped into this process at this moment, so libraries that only a
// worker has loaded don't show up.
std::set<std::string> mapped(const std::vector<std::string>& names) { return namesIn(slurp("/proc/self/maps"), names); }

// Within this unnamed namespace the fixture hides `pictrove::MediaModule`, which is why the real
// one is written with its full name throughout.
class MediaModule : public ::testing::Test {
 protected:
  void SetUp() override { pictrove::MediaModule::useModulesIn(PICTROVE_MODULES); }
};

TEST(MediaModuleApplication, LinksNoneOfTheMediaLibraries) {
  ProgramRun ldd = runProgram("/usr/bin/ldd", {PICTROVE_APP});
  ASSERT_EQ(ldd.status, 0) << ldd.err;
  // Shows that ldd really listed the dependencies; with empty output the two checks below would
  // pass without proving anything.
  EXPECT_THAT(ldd.out, HasSubstr("libQt6Widgets"));
  EXPECT_THAT(namesIn(ldd.out, mediaLibraries), IsEmpty()) << ldd.out;
  EXPECT_THAT(namesIn(ldd.out, textLibraries), IsEmpty()) << ldd.out;
}

TEST_F(MediaModule, EachLoadsOnFirstUseAndNotBefore) {
  // Google Test may run other tests in this process first, and a module loaded by one of them
  // can't be told from one loaded too early.
  if (!mapped(mediaLibraries).empty()) GTEST_SKIP() << "another test in this process loaded the module already";
  ASSERT_THAT(mapped(textLibraries), IsEmpty());
  // Ends workers left over from earlier tests, so that the count of one below can only be the
  // worker started here.
  TextRecognition::releaseIdleEngines();
  ASSERT_THAT(TextWorkers::processes(), IsEmpty());

  // Finding faces starts a worker and brings in no library here.
  EXPECT_TRUE(std::holds_alternative<std::vector<Rect>>(FaceDetector::faces(QImage())));
  // Even an empty image starts a worker, and an empty list of faces counts as success.
  EXPECT_EQ(TextWorkers::processes().size(), 1u);
  EXPECT_THAT(mapped(textLibraries), IsEmpty());
  EXPECT_THAT(mapped(mediaLibraries), IsEmpty());

  // Images that are plainly no HEIF are told apart without the module.
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // An ASSERT leaves the test at once, and the inner block closes the buffer before `png` is
    // read.
    ASSERT_TRUE(coordinateImage(8, 8).save(&buffer, "PNG"));
  }
  // The JPEG header contains zero bytes, so its length of 11 is given; without it the array would
  // end after the first four bytes.
  for (const QByteArray& head : {png.left(64), QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11),
                                 QByteArray("plain text, not a picture")})
    EXPECT_FALSE(HeicCodec::looksLikeHeif(head)) << head.toStdString();
  EXPECT_THAT(mapped(mediaLibraries), IsEmpty());

  // A box of another file type needs the module to tell.
  EXPECT_FALSE(HeicCodec::looksLikeHeif(QByteArray("\x00\x00\x00\x18" "ftypisom\x00\x00\x02\x00", 16)));
  // The header above has the box layout HEIF files share but names another type, so the module had
  // to be loaded to answer. The module itself and two of the libraries it brings in must now be
  // mapped.
  for (const char* name : {"pictrove-media", "libavcodec", "libheif"}) EXPECT_TRUE(mapped(mediaLibraries).count(name)) << name;
  TextRecognition::releaseIdleEngines();
}

TEST_F(MediaModule, HeicPicturesRoundTrip) {
  QImage image = coordinateImage(96, 64);
  auto encoded = HeicCodec::encode(image, 90, 144);
  ASSERT_TRUE(encoded);
  // The first 32 bytes are enough to recognise the format, so a caller needn't read a whole file
  // to ask.
  EXPECT_TRUE(HeicCodec::looksLikeHeif(encoded->left(32)));
  EXPECT_EQ(HeicCodec::size(*encoded), QSize(96, 64));
  auto decoded = HeicCodec::decode(*encoded);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->size(), image.size());
  // Data that isn't a picture gives an empty result and doesn't throw.
  EXPECT_FALSE(HeicCodec::decode("not a picture"));
}

// Follows one file through the forwarders in turn: it is written, inspected, opened for its frames
// and trimmed, and each step reads what an earlier one left on disk.
TEST_F(MediaModule, RecordingsAreWrittenReadAndTrimmed) {
  TemporaryFolder folder;
  const auto part = folder.path() / "part.mp4";
  // Checked first, so a machine without the encoder fails here with a clear cause and not at a
  // later step.
  ASSERT_TRUE(PartWriter::hasEncoder(PartWriter::Codec::h264));
  writeMovie(part, 1.0, 320, 240, true);
  EXPECT_EQ(probe(part, "stream=codec_name,width,height", "v:0"), "h264|320|240\n");
  EXPECT_TRUE(RecordingSegments::hasPictures(part));

  auto inspected = RecordingTrimmer::inspect(part);
  ASSERT_TRUE(std::holds_alternative<RecordingTrimmer::Inspection>(inspected));
  // The length needs some room, as a movie ends on a whole frame and not at an exact time.
  EXPECT_NEAR(std::get<RecordingTrimmer::Inspection>(inspected).duration, 1.0, 0.1);
  EXPECT_EQ(std::get<RecordingTrimmer::Inspection>(inspected).size, (Size{320, 240}));

  auto opened = MovieFrames::open(part);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<MovieFrames>>(opened));
  auto& movie = *std::get<std::unique_ptr<MovieFrames>>(opened);
  EXPECT_EQ(movie.shownSize(), (Size{320, 240}));
  EXPECT_NEAR(movie.duration(), 1.0, 0.1);
  // Asks for the picture at half a second in half the movie's width and height; the frame must
  // come back in the size asked for, not in the movie's own.
  auto frame = movie.at(0.5, 160, 120);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->size(), QSize(160, 120));

  const auto trimmed = folder.path() / "trimmed.mp4";
  // The error's message is streamed only when the assertion fails, so `std::get` never asks a
  // successful result for its error.
  auto trim = RecordingTrimmer::trim(part, 0.2, 0.8, trimmed);
  ASSERT_TRUE(std::holds_alternative<RecordingTrimmer::Result>(trim))
      << std::get<RecordingTrimmer::TrimError>(trim).message();
  // From 0.2 to 0.8 is 0.6 seconds. The tolerance accepts 0.45 to 0.75, which still rules out an
  // untrimmed copy of one second.
  EXPECT_NEAR(probedNumber(trimmed, "format=duration"), 0.6, 0.15);

  auto video = engine::VideoInspector::inspect(trimmed);
  ASSERT_TRUE(std::holds_alternative<engine::InspectedVideo>(video));
}

TEST_F(MediaModule, FailuresComeBackAsTheirErrors) {
  TemporaryFolder folder;
  const auto missing = folder.path() / "missing.mp4";
  auto opened = MovieFrames::open(missing);
  ASSERT_TRUE(std::holds_alternative<MovieFrames::Failure>(opened));
  EXPECT_EQ(std::get<MovieFrames::Failure>(opened).kind, MovieFrames::OpenError::unreadable);
  EXPECT_TRUE(std::holds_alternative<RecordingTrimmer::TrimError>(RecordingTrimmer::inspect(missing)));
  EXPECT_TRUE(std::holds_alternative<engine::EngineFailure>(engine::VideoInspector::inspect(missing)));
  // A true value is the failure here: joining no parts at all gives an error.
  EXPECT_TRUE(RecordingSegments::join({}, folder.path() / "joined.mp4"));

  const auto existing = folder.path() / "existing.mp4";
  std::ofstream(existing) << "kept";
  auto writer = PartWriter::open(existing, PartWriter::Settings{});
  // The writer comes back as a string, the reason, when it can't be opened. A file that already
  // exists is one such case, and its content must survive the attempt.
  EXPECT_TRUE(std::holds_alternative<std::string>(writer));
  EXPECT_EQ(slurp(existing), "kept");
}

// True once `done` holds, polling for up to ten seconds.
template <class Condition>
bool eventually(Condition done) {
  // The steady clock isn't moved by changes to the system time, so the wait can't be cut short or
  // drawn out by them.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Asks once more after the loop, so a condition that came true during the last pause still
  // counts. `done` may be called many times and must not change anything.
  return done();
}

// Signal 0 is never delivered; the call only checks that the process exists. An ended child that
// hasn't been reaped still exists in this sense, so false means that it was reaped too.
bool processRuns(int pid) { return ::kill(pid, 0) == 0; }

std::string readText(const QImage& image) {
  auto read = TextReader::read(image, false);
  // Turns an error into text, so that a failed comparison shows the reason and `std::get` below
  // doesn't throw.
  if (auto* error = std::get_if<RecognitionError>(&read)) return "error: " + std::string(message(*error));
  return std::get<RecognizedPage>(read).text();
}

class TextWorker : public MediaModule {
 protected:
  // The idle period outlives a single test and most of these change it, so it is set back here
  // after the idle workers have been ended.
  void TearDown() override {
    TextRecognition::releaseIdleEngines();
    TextRecognition::releaseIdleEnginesAfter(std::chrono::seconds(5));
  }
  // Rendered anew for each test. `expected` must stay the same text as the line drawn here.
  TextFixture fixture = renderedLines({"Invoices are due on Friday"});
  const std::string expected = "Invoices are due on Friday";
};

TEST_F(TextWorker, EndsWhenIdleAndStartsAgainForTheNextReading) {
  // Short enough to wait for, yet long enough that the worker should still be there when its
  // process id is read after the first reading.
  TextRecognition::releaseIdleEnginesAfter(std::chrono::milliseconds(300));
  ASSERT_EQ(readText(fixture.image), expected);
  auto first = TextWorkers::processes();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_THAT(mapped(textLibraries), IsEmpty());

  // Ended and reaped after the quiet period: no process of that id is left.
  EXPECT_TRUE(eventually([] { return TextWorkers::processes().empty(); }));
  EXPECT_EQ(TextRecognition::idleEngineCount(), 0u);
  EXPECT_FALSE(processRuns(first[0]));

  EXPECT_EQ(readText(fixture.image), expected);
  ASSERT_EQ(TextWorkers::processes().size(), 1u);
  // A different process id shows that a new worker was started and the old one wasn't kept
  // somewhere.
  EXPECT_NE(TextWorkers::processes()[0], first[0]);
}

TEST_F(TextWorker, ReadingsInFlightKeepTheirWorkers) {
  // Idle workers end at once; busy ones must not.
  TextRecognition::releaseIdleEnginesAfter(std::chrono::milliseconds(1));
  std::vector<std::future<std::string>> readings;
  // Two threads read the image three times each, so with a limit of one millisecond a worker may
  // be ended between any two readings. Each reading must still return its text.
  for (int i = 0; i < 2; ++i)
    readings.push_back(std::async(std::launch::async, [&] {
      std::string last;
      for (int round = 0; round < 3; ++round) last = readText(fixture.image);
      return last;
    }));
  // `get` blocks until its thread is done, so after this loop no reading is in flight and the
  // workers are free to end.
  for (auto& reading : readings) EXPECT_EQ(reading.get(), expected);
  EXPECT_TRUE(eventually([] { return TextWorkers::processes().empty(); }));
}

// A worker asked to prepare loads its engines without answering, and the
// reading that follows goes to it; a file's reading asks that of it while
// the file is decoded.
TEST_F(TextWorker, APreparedWorkerServesTheReadingThatFollows) {
  // A long idle period, so that the prepared worker can't end by itself before the readings that
  // are meant to reach it.
  TextRecognition::releaseIdleEnginesAfter(std::chrono::minutes(1));
  TextRecognition::prepare(false, fixture.image.size());
  auto prepared = TextWorkers::processes();
  ASSERT_EQ(prepared.size(), 1u);
  EXPECT_EQ(TextRecognition::idleEngineCount(), 1u);
  EXPECT_EQ(readText(fixture.image), expected);
  // The same list of process ids as before: the reading started no second worker and didn't
  // replace the first.
  EXPECT_EQ(TextWorkers::processes(), prepared);

  TemporaryFolder folder;
  const auto file = folder.path() / "lines.png";
  ASSERT_TRUE(fixture.image.save(QString::fromStdString(file.string())));
  auto read = TextReader::readFile(file, false);
  ASSERT_TRUE(read);
  ASSERT_TRUE(std::holds_alternative<RecognizedPage>(*read));
  EXPECT_EQ(std::get<RecognizedPage>(*read).text(), expected);
  EXPECT_EQ(TextWorkers::processes(), prepared);
  // A file that can't be read gives no value at all, which is different from a value holding a
  // recognition error.
  EXPECT_FALSE(TextReader::readFile(folder.path() / "missing.png", false));
}

TEST_F(TextWorker, OneThatDiedIsReplaced) {
  TextRecognition::releaseIdleEnginesAfter(std::chrono::minutes(1));
  ASSERT_EQ(readText(fixture.image), expected);
  // Makes sure the worker is idle when it is killed, so the signal can't hit a reading that is
  // still running.
  ASSERT_EQ(TextRecognition::idleEngineCount(), 1u);
  int pid = TextWorkers::processes().at(0);
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  // The killed worker was the one waiting for the next job, so this reading has to notice that it
  // is gone, start another and still return the text, not an error.
  EXPECT_EQ(readText(fixture.image), expected);
  auto now = TextWorkers::processes();
  ASSERT_EQ(now.size(), 1u);
  EXPECT_NE(now[0], pid);
  // Faces go to the same kind of worker.
  EXPECT_TRUE(std::holds_alternative<std::vector<Rect>>(FaceDetector::faces(fixture.image)));
}

TEST(MediaModuleLoading, RefusesWhatIsNotTheModule) {
  TemporaryFolder folder;
  const auto text = folder.path() / "text.so";
  std::ofstream(text) << "not a library";
  struct Case {
    std::filesystem::path path;
    std::string sentence;
  };
  for (const Case& c : {Case{folder.path() / "missing.so", "couldn't load its library"},
                        Case{text, "couldn't load its library"},
                        Case{"/lib/x86_64-linux-gnu/libz.so.1", "is not Pictrove's"}}) {
    // The three cases fail at different points: no file, a file that is no library, and a real
    // library without the module's entry. Each reason names the path.
    auto loaded = pictrove::MediaModule::load(c.path, pictrove::MediaModule::MediaFunctions::entryName,
                                              pictrove::MediaModule::MediaFunctions::currentVersion);
    ASSERT_TRUE(std::holds_alternative<std::string>(loaded)) << c.path;
    EXPECT_THAT(std::get<std::string>(loaded), HasSubstr(c.sentence));
    EXPECT_THAT(std::get<std::string>(loaded), HasSubstr(c.path.string()));
  }
}

TEST(MediaModuleLoading, RefusesAnotherVersion) {
  // The right file and entry with a version one higher than the current one, so only the version
  // check can refuse it.
  auto loaded = pictrove::MediaModule::load(std::filesystem::path(PICTROVE_MODULES) / "pictrove-media.so",
                                            pictrove::MediaModule::MediaFunctions::entryName,
                                            pictrove::MediaModule::MediaFunctions::currentVersion + 1);
  ASSERT_TRUE(std::holds_alternative<std::string>(loaded));
  EXPECT_THAT(std::get<std::string>(loaded), HasSubstr("another version"));
}

TEST(MediaModuleLoading, WithoutTheModulesEachFeatureAnswersWithItsError) {
  TemporaryFolder folder;
  // Points the loader at an empty folder. Tests that use the fixture set the real folder again in
  // `SetUp`, so the order of the tests doesn't matter to them.
  pictrove::MediaModule::useModulesIn(folder.path());
  const auto missing = folder.path() / "pictrove-media.so";
  EXPECT_EQ(pictrove::MediaModule::media(), nullptr);
  EXPECT_THAT(pictrove::MediaModule::mediaFailure(), HasSubstr(missing.string()));

  QImage image = coordinateImage(64, 64);
  // Each feature reports the missing module in its own way: an error code, an empty result, false
  // or a sentence. `std::get` throws if the feature succeeded after all, which fails the test.
  EXPECT_EQ(std::get<RecognitionError>(TextRecognition::recognize(image, false)), RecognitionError::textUnavailable);
  EXPECT_EQ(std::get<RecognitionError>(FaceDetector::faces(image)), RecognitionError::facesUnavailable);
  EXPECT_FALSE(HeicCodec::encode(image, 90, 72));
  EXPECT_FALSE(PartWriter::hasEncoder(PartWriter::Codec::h264));
  EXPECT_THAT(std::get<std::string>(PartWriter::open(folder.path() / "part.mp4", {})), HasSubstr(missing.string()));
  auto opened = MovieFrames::open(folder.path() / "movie.mp4");
  ASSERT_TRUE(std::holds_alternative<MovieFrames::Failure>(opened));
  EXPECT_THAT(std::get<MovieFrames::Failure>(opened).reason, HasSubstr(missing.string()));
  auto trim = RecordingTrimmer::trim(folder.path() / "a.mp4", 0, 1, folder.path() / "b.mp4");
  EXPECT_EQ(std::get<RecordingTrimmer::TrimError>(trim).kind, RecordingTrimmer::TrimError::Kind::exportUnavailable);
  // The job is left at its defaults; all that is asked is that the transcoder returns a failure
  // and doesn't crash without its module.
  engine::Transcoder::Job job;
  EXPECT_TRUE(std::holds_alternative<engine::EngineFailure>(engine::Transcoder{}.run(job)));
}

}  // namespace
}  // namespace pictrove
