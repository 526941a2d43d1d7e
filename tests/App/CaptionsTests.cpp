/*
 * Runs the captions of recordings from end to end on real clips, which espeak-ng and ffmpeg make
 * once for the whole run. A test copies a clip into a temporary folder, puts a spy on the
 * `finished` signal, hands the clip over or asks for its transcript, and waits for the signal
 * before it looks at files, clipboard, beeps and messages. Caption files are checked against
 * ffprobe's reading as well as the app's own parser. Most cases use the AI controller alone; two
 * build the whole model to show that recordings and actions reach it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>


#include <QLocale>
#include <QSignalSpy>

#include "App/Recording/RecordingService.h"
#include "App/AI/AIController.h"
#include "App/History/HistoryService.h"
#include "App/Palette/ActionRunner.h"
#include "App/Palette/ActionsInThisBuild.h"
#include "App/Palette/CommandPalette.h"
#include "App/Palette/PaletteTarget.h"
#include "Core/AI/CaptionFormatter.h"
#include "tests/App/AIControllerFixture.h"
#include "tests/App/AppTestSupport.h"
#include "tests/Support/Unprivileged.h"
#include "tests/Support/ProgramRun.h"

namespace pictrove {
namespace {

// Made once: a short clip of spoken English under a moving picture, and the
// same picture without sound.
struct Clips {
  // Declared before the two paths because members are initialised in this order and both paths are
  // built from the folder.
  TemporaryFolder folder;
  std::filesystem::path spoken = folder.path() / "Spoken.mp4";
  std::filesystem::path silent = folder.path() / "Silent.mp4";
  // Stays empty when the three programs succeed; otherwise it gathers their error output for the
  // test fixture to report.
  std::string problem;

  Clips() {
    const auto wav = folder.path() / "speech.wav";
    ProgramRun voice = runProgram("/usr/bin/espeak-ng", {"-w", wav.string(), "Open the settings. Then pick a theme."});
    if (voice.status != 0) problem = "espeak-ng: " + voice.err;
    // The test picture has no end of its own, so -shortest cuts the clip where the speech stops.
    // Without it ffmpeg would go on writing.
    ProgramRun mux = runProgram("/usr/bin/ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10",
                                                    "-i", wav.string(), "-shortest", "-c:v", "mpeg4", "-c:a", "aac",
                                                    spoken.string()});
    if (mux.status != 0) problem += "ffmpeg: " + mux.err;
    // There is no sound here to end the clip, so -t 1 limits the endless picture to one second.
    ProgramRun quiet = runProgram("/usr/bin/ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                                                      "testsrc=size=160x120:rate=10", "-t", "1", "-c:v", "mpeg4",
                                                      silent.string()});
    if (quiet.status != 0) problem += "ffmpeg: " + quiet.err;
  }
};

// Built on the first call and shared by later tests in the same process, which is why tests work
// on copies made with place() and leave these files alone.
const Clips& clips() {
  static Clips made;
  return made;
}

// ffprobe's reading of a caption file: "start,duration" in milliseconds, a line a cue.
std::string probedCues(const std::filesystem::path& file) {
  return runProgram("/usr/bin/ffprobe",
                    {"-v", "error", "-show_entries", "packet=pts,duration", "-of", "csv=p=0", file.string()})
      .out;
}

// Start and end are rounded apart and then subtracted, as a reader of the written timestamps would
// do. A cue from 1.2344 to 2.3456 s gives 1234 and 2346, so a duration of 1112; rounding the
// difference itself would give 1111 and a false mismatch.
std::string expectedCues(const std::vector<CaptionCue>& cues) {
  std::string out;
  for (const CaptionCue& cue : cues) {
    const long start = std::lround(cue.start * 1000);
    out += std::to_string(start) + "," + std::to_string(std::lround(cue.end * 1000) - start) + "\n";
  }
  return out;
}

std::string read(const std::filesystem::path& file) { return slurp(file); }

void setModified(const std::filesystem::path& file, std::filesystem::file_time_type::duration shift) {
  std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + shift);
}

// The AI controller alone; the cases about what hands recordings to the AI
// keep the whole model.
class Captions : public ::testing::Test {
 protected:
  // The ASSERT macros return from the function they stand in, which a constructor doesn't allow,
  // so a clip that couldn't be made is recorded as a plain failure.
  Captions() {
    if (!clips().problem.empty()) ADD_FAILURE() << clips().problem;
    std::filesystem::create_directories(fixture.fakes.saveFolder());
    fixture.change(switchOn);
  }

  // Static, so that the tests that build a whole ModelFixture can switch on the same two
  // preferences there.
  static void switchOn(CapturePreferences& p) {
    p.ai.captions = true;
    p.ai.search = true;
  }

  RecordingCaptions& captions() { return fixture.ai().captions(); }

  // A copy of a clip in `folder`, the save folder unless named.
  static std::filesystem::path place(const std::filesystem::path& clip, const std::filesystem::path& folder,
                                     const std::string& name) {
    const auto target = folder / name;
    // copy_file throws when the target exists, so a name can be placed once per folder in a test.
    std::filesystem::copy_file(clip, target);
    return target;
  }
  std::filesystem::path place(const std::filesystem::path& clip, const std::string& name) {
    return place(clip, fixture.fakes.saveFolder(), name);
  }

  // Takes the history as a parameter because the whole-model test has its own, apart from the one
  // in this class's fixture.
  static HistoryEntry remember(HistoryService& history, const std::filesystem::path& file, Date date) {
    HistoryEntry entry;
    entry.id = Uuid::random();
    entry.path = file.string();
    entry.kind = CaptureKind::recording;
    entry.date = date;
    history.remember(entry);
    return entry;
  }
  HistoryEntry remember(const std::filesystem::path& file) {
    return remember(fixture.historyService(), file, fixture.fakes.now);
  }

  // Waits for the work started on `file` to end.
  void waitFor(QSignalSpy& spy, int count = 1) {
    while (spy.count() < count) ASSERT_TRUE(spy.wait(60000)) << "the captions never finished";
  }

  std::filesystem::path transcripts() const {
    return fixture.fakes.folder.path() / "run" / "pictrove" / "Pictrove Transcripts";
  }
  // True for an empty folder and for one that was never made. With the error code, is_empty
  // answers false for a missing folder instead of throwing, and the second check then settles it.
  bool noAudioLeft() const {
    std::error_code error;
    return std::filesystem::is_empty(transcripts(), error) || !std::filesystem::exists(transcripts());
  }

  AIControllerFixture fixture;
};

TEST_F(Captions, ASpokenRecordingGetsCaptionsBesideItThatFFprobeReadsBack) {
  const auto clip = place(clips().spoken, "Clip.mp4");
  remember(clip);
  // The spy has to exist before the work starts, or a signal sent early would be missed and the
  // wait would run into its 60 seconds.
  QSignalSpy done(&captions(), &RecordingCaptions::finished);
  fixture.ai().recordingFinished(clip);
  waitFor(done);

  const auto vtt = fixture.fakes.saveFolder() / "Clip.vtt";
  ASSERT_TRUE(std::filesystem::exists(vtt));
  const std::string text = read(vtt);
  const auto cues = CaptionFormatter::cues(text);
  ASSERT_FALSE(cues.empty()) << text;
  // Two independent readers must agree: ffprobe's packet times and the cues the app parses from
  // the same file.
  EXPECT_EQ(probedCues(vtt), expectedCues(cues));
  EXPECT_LT(cues.back().end, 6.0);
  EXPECT_EQ(captions().captionsWritten(clip), vtt);
  EXPECT_FALSE(fixture.ai().lastProblem());
  EXPECT_TRUE(noAudioLeft());
  // The spoken text is found by search.
  const auto indexed = fixture.ai().index().entry(clip.string());
  ASSERT_TRUE(indexed);
  // The search preference is on in this fixture, so the same run that wrote the file also put its
  // transcript in the index.
  EXPECT_EQ(indexed->text, CaptionFormatter::transcript(text));

  // SubRip with its name taken: numbered, and read back the same way.
  fixture.change([](CapturePreferences& p) { p.ai.captionFormat = CaptionFormat::srt; });
  std::ofstream(fixture.fakes.saveFolder() / "Clip.srt") << "1\n00:00:00,000 --> 00:00:01,000\nsomeone else\n";
  fixture.ai().recordingFinished(clip);
  // The spy counts from its creation, so the second run is awaited as a total of 2. Waiting for 1
  // would return at once, before the SubRip file is there.
  waitFor(done, 2);
  const auto srt = fixture.fakes.saveFolder() / "Clip 2.srt";
  ASSERT_TRUE(std::filesystem::exists(srt));
  // Compared with the cues of the WebVTT file: the same speech must come out with the same times
  // in both formats.
  EXPECT_EQ(probedCues(srt), expectedCues(cues));
  EXPECT_EQ(read(fixture.fakes.saveFolder() / "Clip.srt"), "1\n00:00:00,000 --> 00:00:01,000\nsomeone else\n");
}

TEST_F(Captions, TheRecordingDeliveryAsksForCaptions) {
  // The root hands what the recording service saved to the AI.
  ModelFixture whole;
  std::filesystem::create_directories(whole.saveFolder());
  whole.change(switchOn);
  const auto clip = place(clips().spoken, whole.saveFolder(), "Delivered.mp4");
  QSignalSpy done(&whole.model().ai().captions(), &RecordingCaptions::finished);
  whole.model().recording().recordingFinished(clip, QSize(160, 120));
  waitFor(done);
  EXPECT_TRUE(std::filesystem::exists(whole.saveFolder() / "Delivered.vtt"));
}

TEST_F(Captions, NoSoundNoMovieOrCaptionsOffWriteNothingAndTellNothing) {
  const auto silent = place(clips().silent, "Silent.mp4");
  const auto notMovie = fixture.fakes.saveFolder() / "Notes.mp4";
  std::ofstream(notMovie) << "plain text";
  QSignalSpy done(&captions(), &RecordingCaptions::finished);
  captions().recordingFinished(silent);
  captions().recordingFinished(notMovie);
  // Both recordings still signal that they finished although neither yields captions, so the test
  // can wait for them before it checks that nothing was written.
  waitFor(done, 2);

  fixture.change([](CapturePreferences& p) { p.ai.captions = false; });
  const auto spoken = place(clips().spoken, "Off.mp4");
  captions().recordingFinished(spoken);
  // With captions off there is no signal to wait for. Letting pending events run gives a wrongly
  // started job the chance to show up in the count below.
  ModelFixture::settle();
  EXPECT_EQ(done.count(), 2);  // nothing even started

  EXPECT_EQ(ModelFixture::files(fixture.fakes.saveFolder()),
            (std::vector<std::filesystem::path>{notMovie, spoken, silent}));
  EXPECT_FALSE(fixture.ai().lastProblem());
  EXPECT_TRUE(noAudioLeft());
}

TEST_F(Captions, AnotherLanguageIsNamedAndNothingIsWritten) {
  // Holds the default locale of the moment, to be put back further down. The default belongs to
  // the whole process, so a German one left behind would change later tests.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const auto clip = place(clips().spoken, "Clip.mp4");
  SpeechTranscriber transcriber([this](std::error_code&) { return transcripts(); });
  EXPECT_EQ(transcriber.availability(),
            ProviderAvailability::unavailable(ProviderUnavailableReason::languageNotSupported("Deutsch")));
  // Settled before the recording is read: even a missing one gets this answer.
  const auto missing = transcriber.transcribe(fixture.fakes.saveFolder() / "Missing.mp4");
  EXPECT_EQ(missing.error, TranscriptionError::languageNotSupported("Deutsch"));

  QSignalSpy done(&captions(), &RecordingCaptions::finished);
  captions().recordingFinished(clip);
  waitFor(done);
  // Reached even when the wait above fails, since an ASSERT inside waitFor leaves only that helper
  // and not the test.
  QLocale::setDefault(before);
  EXPECT_EQ(ModelFixture::files(fixture.fakes.saveFolder()), std::vector<std::filesystem::path>{clip});
  EXPECT_FALSE(fixture.ai().lastProblem());

  TemporaryFolder empty;
  // Given an empty folder as its second argument, and with the locale put back, the transcriber
  // names missing support as the reason, not the language.
  SpeechTranscriber noModel([this](std::error_code&) { return transcripts(); }, empty.path());
  EXPECT_EQ(noModel.availability(), ProviderAvailability::unavailable(ProviderUnavailableReason::notSupportedOnThisMac()));
}

TEST_F(Captions, ACaptionFileThatCantBeWrittenIsTheProblemSentence) {
  // Root writes into read-only folders: it runs as nobody.
  if (!Unprivileged::here()) return;
  const auto folder = fixture.fakes.saveFolder() / "Locked";
  std::filesystem::create_directories(folder);
  const auto clip = folder / "Clip.mp4";
  std::filesystem::copy_file(clips().spoken, clip);
  // Read and execute still let the clip be found and opened, while no new file can be made beside
  // it. The clip has to be copied in before this line.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  ASSERT_NE(::access(folder.c_str(), W_OK), 0) << "a user who writes anywhere";
  QSignalSpy done(&captions(), &RecordingCaptions::finished);
  captions().recordingFinished(clip);
  waitFor(done);
  // Opened again before the assertions, so that a failing one can't leave behind a folder whose
  // contents can't be removed.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  ASSERT_TRUE(fixture.ai().lastProblem());
  // rfind from position 0 compared with 0 tests for a prefix. The system's reason after the colon
  // is left open.
  EXPECT_EQ(fixture.ai().lastProblem()->rfind("Couldn't write captions for Clip.mp4: ", 0), 0u)
      << *fixture.ai().lastProblem();
}

TEST_F(Captions, CopyTranscriptReadsTheCaptionsOfThisRecording) {
  const auto clip = place(clips().spoken, "Clip.mp4");
  QSignalSpy done(&captions(), &RecordingCaptions::finished);
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // extension, contents
    std::string copied;                                      // empty: the beep
  };
  const Case cases[] = {
      {"WebVTT before SubRip",
       {{"vtt", "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\nfrom vtt\n"},
        {"srt", "1\n00:00:00,000 --> 00:00:01,000\nfrom srt\n"}},
       "from vtt"},
      {"SubRip alone", {{"srt", "1\n00:00:00,000 --> 00:00:01,000\nfrom srt alone\n"}}, "from srt alone"},
      {"a header alone beeps", {{"vtt", "WEBVTT\n"}}, ""},
  };
  int finished = 0;
  for (const Case& c : cases) {
    const auto folder = fixture.fakes.saveFolder();
    for (const char* ext : {"vtt", "srt"}) std::filesystem::remove(folder / ("Clip." + std::string(ext)));
    // Written after the clip was placed, so they aren't older than it; an older caption file is
    // passed over, as the next test shows.
    for (const auto& [ext, contents] : c.files) std::ofstream(folder / ("Clip." + ext)) << contents;
    fixture.fakes.clipboard.text = "before";
    const int beepsBefore = fixture.beeps;
    captions().copyTranscript(clip);
    waitFor(done, ++finished);
    if (c.copied.empty()) {
      EXPECT_EQ(fixture.fakes.clipboard.text, "before") << c.name;
      // A WebVTT file with a header and no cues is still taken as this recording's captions. There
      // is no text to copy, so it beeps and keeps the clipboard, and doesn't transcribe the speech
      // instead.
      EXPECT_EQ(fixture.beeps, beepsBefore + 1) << c.name;
    } else {
      EXPECT_EQ(fixture.fakes.clipboard.text, c.copied) << c.name;
    }
  }
}

TEST_F(Captions, CopyTranscriptSkipsAnotherRecordingsCaptions) {
  // Captions left by an earlier recording of the same name.
  const std::string old = "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\nan older recording\n";
  std::ofstream(fixture.fakes.saveFolder() / "Clip.vtt") << old;
  // An hour back puts the file clearly before the clip, whatever the resolution of the file
  // system's times.
  setModified(fixture.fakes.saveFolder() / "Clip.vtt", -std::chrono::hours(1));
  const auto clip = place(clips().spoken, "Clip.mp4");
  QSignalSpy done(&captions(), &RecordingCaptions::finished);

  // Across runs: the older file is not this recording's; it is transcribed now.
  captions().copyTranscript(clip);
  waitFor(done);
  EXPECT_FALSE(fixture.fakes.clipboard.text.empty());
  EXPECT_EQ(fixture.fakes.clipboard.text.find("older"), std::string::npos) << fixture.fakes.clipboard.text;
  const std::string spoken = fixture.fakes.clipboard.text;
  EXPECT_TRUE(noAudioLeft());

  // Its captions go to "Clip 2.vtt", and Copy Transcript reads that one.
  captions().recordingFinished(clip);
  waitFor(done, 2);
  const auto written = fixture.fakes.saveFolder() / "Clip 2.vtt";
  ASSERT_EQ(captions().captionsWritten(clip), written);
  // The marker isn't in the speech, so finding it on the clipboard proves that the file was read
  // and the recording not transcribed again.
  std::ofstream(written, std::ios::app) << "\n00:00:09.000 --> 00:00:10.000\nmarker\n";
  fixture.fakes.clipboard.text.clear();
  captions().copyTranscript(clip);
  waitFor(done, 3);
  EXPECT_EQ(fixture.fakes.clipboard.text, CaptionFormatter::transcript(read(written)));
  EXPECT_NE(fixture.fakes.clipboard.text.find("marker"), std::string::npos);
  EXPECT_EQ(read(fixture.fakes.saveFolder() / "Clip.vtt"), old);
}

// A caption file that is a pipe nobody writes to, or far too large, is no
// caption file: the GUI thread never waits on it and the recording is
// transcribed instead.
TEST_F(Captions, CopyTranscriptNeverWaitsOnAPipeOrReadsAHugeFile) {
  const auto clip = place(clips().spoken, "Clip.mp4");
  const auto captionsFile = fixture.fakes.saveFolder() / "Clip.vtt";
  QSignalSpy done(&captions(), &RecordingCaptions::finished);
  for (const char* kind : {"pipe", "huge"}) {
    SCOPED_TRACE(kind);
    std::filesystem::remove(captionsFile);
    std::thread writer;
    if (std::string(kind) == "pipe") {
      ASSERT_EQ(::mkfifo(captionsFile.c_str(), 0600), 0);
      // Two seconds on, whoever waits on the pipe gets captions from it.
      writer = std::thread([captionsFile] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        // Opening a pipe for writing without blocking fails when nobody has it open for reading.
        // That is the expected case, and it lets this thread end; a blocking open would hang the
        // join below.
        int fd = ::open(captionsFile.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return;
        const std::string text = "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\nfrom the pipe\n";
        [[maybe_unused]] auto n = ::write(fd, text.data(), text.size());
        ::close(fd);
      });
    } else {
      std::ofstream(captionsFile) << "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\nfrom a huge file\n";
      // Stretches the file to 1 GiB, filled up with zeros. The start is still a valid cue, so a
      // reader that took just the beginning would copy "from a huge file" and fail the last check.
      std::filesystem::resize_file(captionsFile, std::uintmax_t(1) << 30);
    }
    fixture.fakes.clipboard.text.clear();
    const int before = done.count();
    captions().copyTranscript(clip);
    waitFor(done, before + 1);
    // The thread has to be joined before it goes out of scope, as destroying a running std::thread
    // ends the process. It also keeps the writer from opening the next round's file.
    if (writer.joinable()) writer.join();
    EXPECT_FALSE(fixture.fakes.clipboard.text.empty());
    // Both planted captions contain "from" and the spoken sentences don't, so this one word tells
    // a fresh transcript from a file that was read.
    EXPECT_EQ(fixture.fakes.clipboard.text.find("from"), std::string::npos) << fixture.fakes.clipboard.text;
  }
  std::filesystem::remove(captionsFile);
}

TEST_F(Captions, CopyTranscriptOfAFileWithoutSoundShowsTheSentence) {
  const auto silent = place(clips().silent, "Silent.mp4");
  QSignalSpy done(&captions(), &RecordingCaptions::finished);
  fixture.fakes.clipboard.text = "before";
  captions().copyTranscript(silent);
  waitFor(done);
  // Presented as the root has the capture flows' alert say it.
  ASSERT_EQ(fixture.presented.size(), 1u);
  EXPECT_EQ(fixture.presented[0],
            "This recording has no sound to transcribe. Turn on system audio or the microphone in Settings, "
            "Recording.");
  EXPECT_EQ(fixture.fakes.clipboard.text, "before");
  EXPECT_TRUE(noAudioLeft());
}

TEST_F(Captions, TheCopyTranscriptActionIsBuiltAndRunsOnARecording) {
  EXPECT_FALSE(ActionsInThisBuild::missing(ActionID::copyTranscript));
  // The action runner reaches the AI through the root.
  ModelFixture whole;
  std::filesystem::create_directories(whole.saveFolder());
  whole.change(switchOn);
  const auto clip = place(clips().spoken, whole.saveFolder(), "Clip.mp4");
  // A caption file is already there, with words that aren't in the speech, so the clipboard shows
  // that the action took the usual path through the captions.
  std::ofstream(whole.saveFolder() / "Clip.vtt") << "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\nfrom the action\n";
  QSignalSpy done(&whole.model().ai().captions(), &RecordingCaptions::finished);
  whole.model().actions().run(ActionID::copyTranscript, std::nullopt,
                              PaletteTarget::of(remember(whole.model().historyService(), clip, whole.now)));
  waitFor(done);
  EXPECT_EQ(whole.clipboard.text, "from the action");
}

}  // namespace
}  // namespace pictrove
