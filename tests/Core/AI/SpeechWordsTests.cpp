/*
 * Checks the rules around turning speech into captions: which recognised segments become timed
 * words, when speech to text is offered, what its errors say, and which caption file belongs to a
 * recording. Everything is passed in as plain values, including file times through a callback, so
 * no model, locale setting or disk is touched.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "Core/AI/CaptionFileChoice.h"
#include "Core/AI/SpeechWords.h"
#include "Core/AI/TranscriptionError.h"

namespace pictrove {
namespace {

TEST(SpeechWords, RecognisedSegmentsBecomeOneTimedItemPerWord) {
  // Silence, noise and sentence marks are dropped, and a number in brackets at the end of a word
  // is cut off, so "the(2)" becomes "the". The brackets in "o(k)" hold no number and stay. Spaces
  // around a word are trimmed.
  const std::vector<SpeechWords::Segment> segments{
      {"<s>", 0.0, 0.06},     {"go", 0.07, 0.3},       {"<sil>", 0.3, 0.9},    {"the(2)", 0.9, 1.0},
      {"[NOISE]", 1.0, 1.2},  {"+SPN+", 1.2, 1.3},     {"read(12)", 1.3, 1.1}, {"  forward ", 1.4, 1.8},
      {"(2)", 1.8, 1.9},      {"</s>", 1.9, 2.0},      {"o(k)", 2.0, 2.1},
  };
  const std::vector<TimedText> expected{
      {"go", 0.07, 0.3},
      {"the", 0.9, 1.0},
      {"read", 1.3, 1.3},  // an end before the start is raised to it
      {"forward", 1.4, 1.8},
      {"(2)", 1.8, 1.9},  // a mark alone is no variant of a word
      {"o(k)", 2.0, 2.1},
  };
  EXPECT_EQ(SpeechWords::timedWords(segments), expected);
  // Marks alone give an empty list, not items with empty text.
  EXPECT_TRUE(SpeechWords::timedWords({{"<s>", 0, 1}, {"</s>", 1, 2}, {"<sil>", 2, 3}}).empty());
}

TEST(SpeechWords, AvailabilityFollowsTheModelAndTheLocaleLanguage) {
  using A = ProviderAvailability;
  using R = ProviderUnavailableReason;
  struct Case {
    bool installed;
    const char* locale;
    A expected;
  };
  // The language part must be exactly "en", in either case, with any region or encoding after it:
  // "eng" fails. C and POSIX count as English, but "ca_ES" shows that a leading c is not enough,
  // and an empty locale is refused.
  const Case cases[] = {
      {true, "en_US", A::available()},
      {true, "en-GB", A::available()},
      {true, "EN", A::available()},
      {true, "en_US.UTF-8", A::available()},
      {true, "C", A::available()},
      {true, "POSIX", A::available()},
      {true, "C.UTF-8", A::available()},
      {true, "de_DE", A::unavailable(R::languageNotSupported("Deutsch"))},
      {true, "ca_ES", A::unavailable(R::languageNotSupported("Deutsch"))},
      {true, "eng", A::unavailable(R::languageNotSupported("Deutsch"))},
      {true, "", A::unavailable(R::languageNotSupported("Deutsch"))},
      // Without the model no language helps.
      {false, "en_US", A::unavailable(R::notSupportedOnThisMac())},
      {false, "de_DE", A::unavailable(R::notSupportedOnThisMac())},
  };
  // The third argument is only the language's name for the message; the locale alone decides.
  for (const Case& c : cases)
    EXPECT_EQ(SpeechWords::availability(c.installed, c.locale, "Deutsch"), c.expected) << c.locale;
  EXPECT_EQ(SpeechWords::availability(true, "fr_FR", "français").message(), "français isn't supported yet.");
}

TEST(TranscriptionError, Sentences) {
  EXPECT_EQ(TranscriptionError::languageNotSupported("Deutsch").message(),
            "Speech to text doesn't support Deutsch on this computer yet.");
  EXPECT_EQ(TranscriptionError::noSound().message(),
            "This recording has no sound to transcribe. Turn on system audio or the microphone in Settings, "
            "Recording.");
  // The given text comes back unchanged, with no sentence put around it.
  EXPECT_EQ(TranscriptionError::failed("Disk full.").message(), "Disk full.");
}

TEST(CaptionFileChoice, OnlyCaptionsWrittenForThisRecordingCount) {
  using Time = std::filesystem::file_time_type;
  const Time recorded = Time::clock::now();
  const Time earlier = recorded - std::chrono::hours(1);
  const Time later = recorded + std::chrono::seconds(1);
  const std::filesystem::path movie = "/r/Clip.mp4", vtt = "/r/Clip.vtt", srt = "/r/Clip.srt";
  const std::filesystem::path numbered = "/r/Clip 2.vtt";
  struct Case {
    const char* name;
    std::map<std::filesystem::path, Time> files;
    std::optional<std::filesystem::path> written;
    std::optional<std::filesystem::path> expected;
  };
  // A caption file counts only if it is at least as new as the recording. The file written this
  // run is tried first, but only while it still exists: once "Clip 2.vtt" is gone, the choice
  // falls back to the names beside the movie. Without a time for the recording there is nothing to
  // compare with, so no file is chosen.
  const Case cases[] = {
      {"WebVTT before SubRip", {{movie, recorded}, {vtt, later}, {srt, later}}, {}, vtt},
      {"same time counts", {{movie, recorded}, {srt, recorded}}, {}, srt},
      {"an older file is another recording's", {{movie, recorded}, {vtt, earlier}}, {}, std::nullopt},
      {"an older WebVTT gives way to a newer SubRip", {{movie, recorded}, {vtt, earlier}, {srt, later}}, {}, srt},
      {"the file written this run wins", {{movie, recorded}, {vtt, earlier}, {numbered, later}}, numbered, numbered},
      {"a written file since removed", {{movie, recorded}, {vtt, later}}, numbered, vtt},
      {"no recording", {{vtt, later}}, {}, std::nullopt},
      {"nothing beside it", {{movie, recorded}}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Stands in for the disk: a path absent from the map has no time, which is how a missing file
    // is told.
    auto modified = [&](const std::filesystem::path& p) -> std::optional<Time> {
      auto it = c.files.find(p);
      if (it == c.files.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(CaptionFileChoice::captionFile(movie, c.written, modified), c.expected) << c.name;
  }
  // A recording that is itself named like its captions reads nothing of its own.
  auto onlyItself = [&](const std::filesystem::path& p) -> std::optional<Time> {
    // The time equals the recording's own, which would otherwise count as new enough, so only
    // leaving out the recording's own path can give no result here.
    return p == "/r/Odd.vtt" ? std::optional<Time>(recorded) : std::nullopt;
  };
  EXPECT_EQ(CaptionFileChoice::captionFile("/r/Odd.vtt", std::nullopt, onlyItself), std::nullopt);
}

}  // namespace
}  // namespace pictrove
