/*
 * Checks the way from timed speech to caption files and back to plain text. CaptionBuilder turns
 * timed texts into cues of one or two lines, CaptionFormatter writes those cues as WebVTT or
 * SubRip, and its readers recover cues or a transcript from such a file. Most tests are tables of
 * exact input and output. The last one sends a long made-up recording through builder and
 * formatter and lets ffprobe, a reader that shares no code with them, report the times it finds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "Core/AI/CaptionBuilder.h"
#include "Core/AI/CaptionFormatter.h"
#include "Core/Base/Unicode.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

// Prints cues for failure messages, for example [0-2 |aa][2-8 |bbbbbb], with a bar before each
// line so that a wrong split shows.
std::string describe(const std::vector<CaptionCue>& cues) {
  std::ostringstream out;
  for (const auto& c : cues) {
    out << "[" << c.start << "-" << c.end;
    for (const auto& line : c.lines) out << " |" << line;
    out << "]";
  }
  return out.str();
}

// Times may differ by a billionth of a second, since sums and products such as 14 * 0.2 need not
// give exactly the double written as 2.8. Lines have to match exactly.
bool sameCues(const std::vector<CaptionCue>& a, const std::vector<CaptionCue>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::abs(a[i].start - b[i].start) > 1e-9 || std::abs(a[i].end - b[i].end) > 1e-9 || a[i].lines != b[i].lines)
      return false;
  return true;
}

// One timed word per text, `step` seconds each, back to back from `from`.
std::vector<TimedText> wordByWord(const std::vector<std::string>& words, double from, double step) {
  std::vector<TimedText> out;
  // Times are multiplied out, not added up, so one word's end and the next word's start come from
  // the same expression and are equal to the last bit. No tiny gap or overlap can creep in between
  // words.
  for (std::size_t i = 0; i < words.size(); ++i)
    out.push_back({words[i], from + step * static_cast<double>(i), from + step * static_cast<double>(i + 1)});
  return out;
}

// The limits at work are 42 characters a line, two lines a cue and six seconds a cue. A cue also
// ends after a sentence or before a pause of a full second.
TEST(CaptionBuilder, GroupsTimedWordsIntoCues) {
  // 13 words of five characters and one of six: 84 characters in two lines of 41 and 42.
  std::vector<std::string> full{"aaaaa", "bbbbb", "ccccc", "ddddd", "eeeee", "fffff", "ggggg",
                                "hhhhh", "iiiii", "jjjjj", "kkkkk", "lllll", "mmmmm", "nnnnnn"};
  std::vector<std::string> overFull = full;
  overFull.push_back("x");
  // Longer than two full lines together, yet it has to come out as a single unbroken line.
  const std::string longWord(90, 'w');

  struct Case { const char* name; std::vector<TimedText> input; std::vector<CaptionCue> expected; };
  // A text of several words shares its time by characters, spaces not counted. "one two six." has
  // 10 characters in 9 seconds, 0.9 each, so "two" ends at 5.4 and "six." at 9; that is past six
  // seconds from the start, so "six." gets its own cue. In the sorting case the cue ends at 1.2,
  // the end of its last word "c", although "b" runs to 1.5. In the equal-score case the 43
  // characters need two lines, and 20 + 22 is as good as 22 + 20, so the first wins.
  const Case cases[] = {
      {"nothing", {}, {}},
      {"white space only", {{" \t\n ", 0, 1}}, {}},
      {"time shared by length", {{"hi there.", 0, 4}}, {{0, 4, {"hi there."}}}},
      // "aa" gets 2 of 8 seconds; "bbbbbb" then ends 8 s after the cue began.
      {"six seconds at most", {{"aa bbbbbb", 0, 8}}, {{0, 2, {"aa"}}, {2, 8, {"bbbbbb"}}}},
      {"seventh second starts a cue", wordByWord({"one", "two", "three", "four", "five", "six", "seven"}, 0, 1),
       {{0, 6, {"one two three four five six"}}, {6, 7, {"seven"}}}},
      {"end before start, one word", {{"one", 3, 1}}, {{3, 3, {"one"}}}},
      {"end before start, words", {{"ab cd", 5, 3}}, {{5, 5, {"ab cd"}}}},
      {"pause of one second", {{"a", 0, 1}, {"b", 2, 3}}, {{0, 1, {"a"}}, {2, 3, {"b"}}}},
      {"pause just under a second", {{"a", 0, 1}, {"b", 1.99, 3}}, {{0, 3, {"a b"}}}},
      {"question ends a cue", {{"Why?", 0, 1}, {"Because", 1, 2}}, {{0, 1, {"Why?"}}, {1, 2, {"Because"}}}},
      {"comma does not", {{"Well,", 0, 1}, {"fine", 1, 2}}, {{0, 2, {"Well, fine"}}}},
      {"sorted by start, stable", {{"b", 1, 1.5}, {"a", 0, 0.5}, {"c", 1, 1.2}}, {{0, 1.2, {"a b c"}}}},
      {"overlap cut at the next start", {{"First sentence.", 0, 4.2}, {"Second one", 4.0, 5}},
       {{0, 4.0, {"First sentence."}}, {4.0, 5, {"Second one"}}}},
      // "six." is its own cue from 5.4 to 9; "late" starts at 1, before it.
      {"overlap repair never ends a cue before its start", {{"one two six.", 0, 9}, {"late", 1, 2}},
       {{0, 5.4, {"one two"}}, {5.4, 5.4, {"six."}}, {1, 2, {"late"}}}},
      {"84 characters fit one cue", wordByWord(full, 0, 0.2),
       {{0, 2.8, {"aaaaa bbbbb ccccc ddddd eeeee fffff ggggg", "hhhhh iiiii jjjjj kkkkk lllll mmmmm nnnnnn"}}}},
      {"the 85th character starts another", wordByWord(overFull, 0, 0.2),
       {{0, 2.8, {"aaaaa bbbbb ccccc ddddd eeeee fffff ggggg", "hhhhh iiiii jjjjj kkkkk lllll mmmmm nnnnnn"}},
        {2.8, 3.0, {"x"}}}},
      // 62 characters; split after "echo" the longer line is 31.
      {"most even two lines", {{"alpha bravo charlie delta echo foxtrot golf hotel india juliet", 0, 5}},
       {{0, 5, {"alpha bravo charlie delta echo", "foxtrot golf hotel india juliet"}}}},
      {"equal scores take the earlier split",
       {{std::string(20, 'a') + " b " + std::string(20, 'c'), 0, 3}},
       {{0, 3, {std::string(20, 'a'), "b " + std::string(20, 'c')}}}},
      {"a long word stays whole", {{longWord, 0, 1}, {"next", 1, 2}}, {{0, 1, {longWord}}, {1, 2, {"next"}}}},
      {"a 50-character word is one line", {{std::string(50, 'z'), 0, 1}}, {{0, 1, {std::string(50, 'z')}}}},
      {"characters, not bytes", {{"été été été été été été été été été été", 0, 4}},
       {{0, 4, {"été été été été été été été été été été"}}}},
  };
  for (const auto& c : cases) {
    auto got = CaptionBuilder::cues(c.input);
    // sameCues() yields just true or false, so both lists are printed to show where they part.
    EXPECT_TRUE(sameCues(got, c.expected)) << c.name << "\n got " << describe(got) << "\nwant " << describe(c.expected);
  }
}

TEST(CaptionFormatter, Timestamps) {
  struct Case { double seconds; char separator; const char* expected; };
  // Seconds are rounded to whole milliseconds before they are split into fields: 59.9996 becomes
  // 60000 ms and carries into the minutes instead of showing a thousandth millisecond. Hours are
  // not wrapped at a day or at two digits, so 360000 seconds read as 100 hours. Negative and NaN
  // times fall back to zero.
  const Case cases[] = {
      {0, '.', "00:00:00.000"},          {3.0, '.', "00:00:03.000"},     {3.0, ',', "00:00:03,000"},
      {3723.4567, '.', "01:02:03.457"}, {0.0005, '.', "00:00:00.001"},  {-2, ',', "00:00:00,000"},
      {360000, '.', "100:00:00.000"},   {59.9996, '.', "00:01:00.000"}, {NAN, '.', "00:00:00.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(CaptionFormatter::timestamp(c.seconds, c.separator), c.expected) << c.seconds;
}

TEST(CaptionFormatter, WritesWebVTTAndSubRip) {
  // Both cues hold characters that mean something in WebVTT. The formats treat them differently:
  // WebVTT escapes &, < and >, while SubRip keeps the text as it is.
  const std::vector<CaptionCue> cues{{0, 1.5, {"a < b & c > d"}}, {2, 3.25, {"first --> line", "second"}}};
  const std::string vtt =
      "WEBVTT\n\n"
      "00:00:00.000 --> 00:00:01.500\na &lt; b &amp; c &gt; d\n\n"
      "00:00:02.000 --> 00:00:03.250\nfirst --&gt; line\nsecond\n";
  // SubRip numbers its cues from 1 and puts a comma before the milliseconds. In both formats a
  // blank line stands between cues but not after the last one.
  const std::string srt =
      "1\n00:00:00,000 --> 00:00:01,500\na < b & c > d\n\n"
      "2\n00:00:02,000 --> 00:00:03,250\nfirst --> line\nsecond\n";
  EXPECT_EQ(CaptionFormatter::vtt(cues), vtt);
  EXPECT_EQ(CaptionFormatter::srt(cues), srt);
  EXPECT_EQ(CaptionFormatter::file(cues, CaptionFormat::vtt), vtt);
  EXPECT_EQ(CaptionFormatter::file(cues, CaptionFormat::srt), srt);
  // With no cues the header ends in a single line break, without the blank line that otherwise
  // comes before the first cue.
  EXPECT_EQ(CaptionFormatter::vtt({}), "WEBVTT\n");
  EXPECT_EQ(CaptionFormatter::srt({}), "");
  // The escaped arrow reads back as text, not as a timing line.
  EXPECT_EQ(CaptionFormatter::cues(vtt), cues);
  EXPECT_EQ(CaptionFormatter::transcript(vtt), "a < b & c > d first --> line second");
}

TEST(CaptionFormatter, Transcripts) {
  // The type is spelled out because transcript() also takes a string_view, and a bare {} would fit
  // both overloads.
  EXPECT_EQ(CaptionFormatter::transcript(std::vector<CaptionCue>{}), "");
  // The gap before a cue decides how it is joined. From 2 to 3.5 is 1.5 seconds and gives a space;
  // from 5 to 7.5 is 2.5 seconds and starts a new paragraph. The last cue starts before the one
  // ahead of it ends, and that overlap counts as no pause.
  EXPECT_EQ(CaptionFormatter::transcript(std::vector<CaptionCue>{
                {0, 2, {"One", "two."}}, {3.5, 5, {"Three."}}, {7.5, 9, {"Four."}}, {8, 10, {"Five."}}}),
            "One two. Three.\n\nFour. Five.");

  struct Case { const char* name; const char* file; const char* expected; };
  // A line of digits is dropped as a cue number when it stands before a timing line, as in the
  // SubRip case, but 1999 lies below one and stays. Timing lines may leave out the hours or carry
  // settings such as align:start after the end time.
  const Case cases[] = {
      {"empty", "", ""},
      {"header only", "WEBVTT\n", ""},
      {"SubRip with CR LF", "1\r\n00:00:00,000 --> 00:00:01,000\r\n  Hello  \r\n\r\n2\r\n00:00:02,000 --> 00:00:03,000\r\nworld\r\n",
       "Hello world"},
      {"WebVTT escapes", "WEBVTT\n\n00:00.000 --> 00:01.000\nTom &amp; Jerry &lt;3\n", "Tom & Jerry <3"},
      {"a year in the text stays", "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\nBack in\n1999\n", "Back in 1999"},
      {"notes and cue names are not caption text",
       "WEBVTT\n\nNOTE made by hand\n\nintro\n00:00:00.000 --> 00:00:01.000 align:start\nHi\n", "Hi"},
  };
  for (const auto& c : cases) EXPECT_EQ(CaptionFormatter::transcript(std::string_view(c.file)), c.expected) << c.name;
}

// What ffprobe reads from a caption file: one "pts,duration" line per cue, in milliseconds.
std::optional<std::string> probe(const std::filesystem::path& file) {
  // The quotes keep a path with spaces in one piece. Error output is merged into the result, so a
  // complaint from ffprobe makes the comparison fail even if it exits with zero.
  std::string command = "ffprobe -v error -show_entries packet=pts,duration -of csv=p=0 '" + file.string() + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  // A failed run gives no value, which can't equal any expected text.
  if (::pclose(pipe) != 0) return std::nullopt;
  return out;
}

TEST(CaptionFormatter, FilesReadBackInFFprobe) {
  // The shell returns a nonzero status when it can't find the command, so machines without ffprobe
  // skip the test instead of failing it.
  if (std::system("ffprobe -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffprobe is not installed";
  // Speech with sentences, commas, pauses, long runs and markup-like words.
  std::vector<TimedText> speech;
  double t = 0.25;
  for (int i = 0; i < 300; ++i) {
    // The order of the three rules matters: the 23 rule replaces the whole word and drops a full
    // stop added before it, while the 29 rule adds its comma to whatever is there. For i = 0 all
    // three apply and give "a<b>&c-->d,".
    std::string word = "word" + std::to_string(i);
    if (i % 17 == 0) word += ".";
    if (i % 23 == 0) word = "a<b>&c-->d";
    if (i % 29 == 0) word += ",";
    // Word lengths run from 0.1 to 0.396 seconds, so cue times fall on uneven milliseconds.
    double length = 0.1 + 0.037 * (i % 9);
    speech.push_back({word, t, t + length});
    // 1.5 seconds is long enough to end a cue and 0.3 is not. Where i is a multiple of both 31 and
    // 7, the long pause wins.
    t += length + (i % 31 == 0 ? 1.5 : i % 7 == 0 ? 0.3 : 0.0);
  }
  // Nine seconds is over the limit for one cue, so the builder has to divide this phrase.
  speech.push_back({"a closing phrase of several words that runs on", t, t + 9});
  const auto cues = CaptionBuilder::cues(speech);
  // Keeps the comparison below from passing on a handful of cues.
  ASSERT_GT(cues.size(), 20u);

  std::string expected;
  for (const auto& cue : cues) {
    // Start and end are rounded separately, as they are in the files. Rounding the difference
    // could be one off: 0.0004 to 1.0006 is written as 0 and 1001 ms, a duration of 1001, while
    // the difference of 1000.2 would round to 1000.
    long start = std::lround(cue.start * 1000);
    expected += std::to_string(start) + "," + std::to_string(std::lround(cue.end * 1000) - start) + "\n";
  }
  TemporaryFolder folder;
  for (CaptionFormat format : allCases<CaptionFormat>()) {
    auto path = folder.path() / ("Recording." + std::string(fileExtension(format)));
    // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
    // closed before ffprobe opens it.
    std::ofstream(path, std::ios::binary) << CaptionFormatter::file(cues, format);
    EXPECT_EQ(probe(path), expected) << toString(format);
  }
}

}  // namespace
}  // namespace pictrove
