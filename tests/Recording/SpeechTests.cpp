/*
 * Follows speech from a movie's sound track to timed words. The first test decodes sound to a WAV
 * file and reads it back; the others feed samples to the recognizer and compare the words and
 * times with known recordings. Samples are 16-bit mono at 16,000 a second throughout, so a
 * position in a vector divided by 16,000 is a time in seconds. The recognizer tests need the
 * installed speech model and pocketsphinx's test recordings, and fail without them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <sstream>

#include "Core/AI/SpeechWords.h"
#include "Recording/SpeechAudio.h"
#include "Recording/SpeechRecognizer.h"
#include "tests/Recording/MovieSupport.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

const std::filesystem::path testData = "/usr/share/pocketsphinx/test/data";

// Reads samples without a header, in the machine's own byte order. A file that can't be opened
// gives an empty vector, which the caller has to check; an odd last byte is dropped.
std::vector<std::int16_t> rawSamples(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::int16_t> samples;
  std::int16_t s;
  while (in.read(reinterpret_cast<char*>(&s), sizeof s)) samples.push_back(s);
  return samples;
}

// An error is recorded as a test failure but doesn't stop the caller, which goes on with whatever
// segments there are.
std::vector<TimedText> words(const std::vector<std::int16_t>& samples) {
  SpeechRecognizer::Recognition recognition = SpeechRecognizer::recognize(samples);
  EXPECT_FALSE(recognition.error) << *recognition.error;
  return SpeechWords::timedWords(recognition.segments);
}

std::string joined(const std::vector<TimedText>& words) {
  std::string out;
  for (const TimedText& w : words) out += (out.empty() ? "" : " ") + w.text;
  return out;
}

std::vector<std::string> split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST(SpeechAudio, DecodesTheSoundTrackTo16kHzMonoAndNothingElse) {
  TemporaryFolder folder;
  const auto withSound = folder.path() / "Sound.mp4", silent = folder.path() / "Silent.mp4";
  const auto text = folder.path() / "Notes.mp4";
  writeMovie(withSound, 1.5);
  writeMovie(silent, 0.5, 64, 64, false);
  std::ofstream(text) << "not a movie";

  EXPECT_TRUE(SpeechAudio::hasSound(withSound));
  const auto wav = folder.path() / "Audio.wav";
  const SpeechAudio::Extraction done = SpeechAudio::extract(withSound, wav);
  ASSERT_EQ(done.outcome, SpeechAudio::Extraction::Outcome::written) << done.reason;
  EXPECT_EQ(probe(wav, "stream=codec_name,sample_rate,channels"), "pcm_s16le|16000|1\n");
  EXPECT_NEAR(probedNumber(wav, "format=duration"), 1.5, 0.1);
  struct stat info{};
  ASSERT_EQ(::stat(wav.c_str(), &info), 0);
  // Only the owner may read or write the sound; the mask removes the file type bits from the mode.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  auto samples = SpeechAudio::readWav(wav);
  ASSERT_TRUE(samples);
  // 1.5 s is 24,000 samples, give or take 1,600.
  EXPECT_NEAR(double(samples->size()), 1.5 * SpeechAudio::sampleRate, 0.1 * SpeechAudio::sampleRate);

  // No sound, no movie or no file: no sound to decode, and nothing written.
  for (const auto& source : {silent, text, folder.path() / "Missing.mp4"}) {
    EXPECT_FALSE(SpeechAudio::hasSound(source)) << source;
    // Each source gets a target of its own, such as "From Silent.wav", so a file written for one
    // can't be blamed on another.
    const auto target = folder.path() / ("From " + source.stem().string() + ".wav");
    EXPECT_EQ(SpeechAudio::extract(source, target).outcome, SpeechAudio::Extraction::Outcome::noSound) << source;
    EXPECT_FALSE(std::filesystem::exists(target)) << source;
  }
  // An existing file is never overwritten.
  const SpeechAudio::Extraction again = SpeechAudio::extract(withSound, wav);
  // The source does have sound, so the outcome is a failure and not noSound, and the first file
  // can still be read at its old length.
  EXPECT_EQ(again.outcome, SpeechAudio::Extraction::Outcome::failed);
  EXPECT_EQ(SpeechAudio::readWav(wav)->size(), samples->size());
  EXPECT_FALSE(SpeechAudio::readWav(text));
}

TEST(SpeechRecognizer, RecognisesHumanSpeechWithItsTimes) {
  ASSERT_TRUE(SpeechRecognizer::isInstalled(SpeechRecognizer::defaultModel));
  const auto phrase = rawSamples(testData / "goforward.raw");
  ASSERT_FALSE(phrase.empty());

  // Three seconds of silence, the phrase, three more and the phrase again:
  // the times count from the first sample, across utterances.
  std::vector<std::int16_t> twice(3 * 16000, 0);
  twice.insert(twice.end(), phrase.begin(), phrase.end());
  twice.insert(twice.end(), 3 * 16000, 0);
  // Taken before the phrase is added again, so this is the time at which its second copy starts.
  const double second = double(twice.size()) / 16000;
  twice.insert(twice.end(), phrase.begin(), phrase.end());
  const auto timed = words(twice);
  ASSERT_EQ(joined(timed), "go forward ten meters go forward ten meters");
  // "go" comes about half a second into the phrase.
  EXPECT_NEAR(timed[0].start, 3.5, 0.35);
  // The phrase has four words, so index 4 is the second "go". A decoder that restarted its clock
  // after the silence would put it near the first one.
  EXPECT_NEAR(timed[4].start, second + 0.5, 0.35);
  // Words must come in order, but neighbours may overlap by up to 11 ms.
  for (std::size_t i = 1; i < timed.size(); ++i) EXPECT_LE(timed[i - 1].end, timed[i].start + 0.011) << i;
  EXPECT_LT(timed.back().end, double(twice.size()) / 16000 + 0.01);
}

TEST(SpeechRecognizer, ReadsAudiobookSpeechCloseToItsText) {
  // The reference texts, one line per clip: "<s> words </s> (clip)".
  std::ifstream list(testData / "librivox/transcription");
  std::vector<std::int16_t> all;
  std::map<std::string, int> expected;
  int expectedCount = 0;
  for (std::string line; std::getline(list, line);) {
    // The clip's name stands in the last pair of parentheses, and everything before it is the
    // text.
    auto open = line.rfind('(');
    ASSERT_NE(open, std::string::npos);
    const std::string clip = line.substr(open + 1, line.rfind(')') - open - 1);
    for (const std::string& w : split(line.substr(0, open)))
      if (!SpeechWords::isFiller(w)) ++expected[w], ++expectedCount;
    auto samples = SpeechAudio::readWav(testData / "librivox" / (clip + ".wav"));
    ASSERT_TRUE(samples) << clip;
    all.insert(all.end(), samples->begin(), samples->end());
    // Half a second of silence keeps the last word of one clip apart from the first word of the
    // next.
    all.insert(all.end(), 8000, 0);
  }
  // A missing or empty list would leave nothing to compare and make the share below a division by
  // zero.
  ASSERT_GT(expectedCount, 50);

  // Decoders side by side find the very words and times of one decoder.
  const auto one = SpeechRecognizer::recognizeWith(all, SpeechRecognizer::defaultModel, 1);
  const auto three = SpeechRecognizer::recognizeWith(all, SpeechRecognizer::defaultModel, 3);
  ASSERT_FALSE(one.error) << *one.error;
  ASSERT_FALSE(three.error) << *three.error;
  // Stops here when the counts differ, because the loop uses one index for both lists.
  ASSERT_EQ(one.segments.size(), three.segments.size());
  for (std::size_t i = 0; i < one.segments.size(); ++i) {
    EXPECT_EQ(one.segments[i].word, three.segments[i].word) << i;
    EXPECT_EQ(one.segments[i].start, three.segments[i].start) << i;
    EXPECT_EQ(one.segments[i].end, three.segments[i].end) << i;
  }

  int found = 0, heard = 0;
  for (const TimedText& w : SpeechWords::timedWords(three.segments)) {
    ++heard;
    // Each match uses up one expected occurrence, whatever its place in the text: a word expected
    // twice and heard three times adds 2 to found and 3 to heard. Looking up an unexpected word
    // adds it with a count of zero, which does no harm.
    if (expected[w.text] > 0) --expected[w.text], ++found;
  }
  // The model misses some of an old book's words (about a quarter), not most.
  EXPECT_GE(double(found) / expectedCount, 0.6) << found << " of " << expectedCount;
  // Bounds the extra words, or a recognizer could reach its share by pouring out guesses. With 100
  // words expected, 125 may be heard.
  EXPECT_LE(heard, expectedCount * 5 / 4);
}

TEST(SpeechRecognizer, MissingModelIsAnErrorNotACrash) {
  TemporaryFolder folder;
  EXPECT_FALSE(SpeechRecognizer::isInstalled(folder.path()));
  // The folder is empty, so the error has to come from the missing model and not from the silent
  // samples.
  const auto recognition = SpeechRecognizer::recognize(std::vector<std::int16_t>(16000, 0), folder.path());
  EXPECT_EQ(recognition.error, "The English speech model isn't installed.");
  // Silence alone gives no words.
  EXPECT_TRUE(words(std::vector<std::int16_t>(2 * 16000, 0)).empty());
}

}  // namespace
}  // namespace pictrove
