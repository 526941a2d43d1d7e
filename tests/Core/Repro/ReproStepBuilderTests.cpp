/*
 * Checks how a log of clicks and key presses is folded into written steps, and how captions, times
 * and names reach those steps. Brief Ev values pass through logOf into a ReproLog,
 * ReproStepBuilder::steps folds it, and shapes reduces the result to the values a table row
 * compares. Wording is tested on steps built by hand, and the caption reader on strings held in
 * the test.
 */
#include <gtest/gtest.h>

#include "Core/Repro/CaptionFileReader.h"
#include "Core/Repro/ReproStepBuilder.h"
#include "Core/Repro/ReproText.h"
#include "Core/Repro/ReproTime.h"
#include "tests/Core/Repro/ReproFixture.h"

namespace pictrove {
namespace {

using Action = ReproStep::Action;

// The helpers below fill this by position, so the order of the fields matters. Position and labels
// are optional because an event may lack them, and a missing value affects folding.
struct Ev {
  ReproEvent::Kind kind = ReproEvent::Kind::click;
  double time = 0;
  int count = 1;
  std::optional<double> x, y;
  std::optional<std::string> title, role, keys;
};

// Leaves title, role and keys unset, so folding has just time, distance and click count to go by.
Ev clickAt(double t, double x, double y, int count = 1) { return {ReproEvent::Kind::click, t, count, x, y, {}, {}, {}}; }
// Places the click at (5, 5) whatever the title, so distance can't separate two buttons; title,
// role or time must.
Ev button(double t, const char* title, const char* role = "AXButton") {
  return {ReproEvent::Kind::click, t, 1, 5, 5, title, role, {}};
}
Ev press(double t, const char* keys) { return {ReproEvent::Kind::key, t, 1, {}, {}, {}, {}, keys}; }

// Adds events in the order given, even when their times run backwards, which the "time order" row
// relies on. The app is the same throughout and so never splits a step.
ReproLog logOf(const std::vector<Ev>& evs) {
  ReproLog log;
  for (const Ev& v : evs) {
    ReproEvent e;
    e.kind = v.kind;
    e.time = v.time;
    // Key events keep their click count as ReproEvent sets it.
    if (v.kind != ReproEvent::Kind::key) e.clickCount = v.count;
    e.x = v.x;
    e.y = v.y;
    e.title = v.title;
    e.role = v.role;
    e.keys = v.keys;
    e.app = "App";
    log.add(e);
  }
  return log;
}

// The stream operator lets GoogleTest print a failed row as, for instance, an action, "@1x3",
// instead of raw bytes.
struct Shape {
  Action action;
  double time;
  int repeats;
  friend bool operator==(const Shape&, const Shape&) = default;
  friend std::ostream& operator<<(std::ostream& o, const Shape& s) {
    return o << toString(s.action) << "@" << s.time << "x" << s.repeats;
  }
};

std::vector<Shape> shapes(const ReproSteps& steps) {
  std::vector<Shape> out;
  for (const auto& s : steps.steps) out.push_back({s.action, s.time, s.repeats});
  return out;
}

TEST(ReproStepBuilder, FoldsDoubleClicksRepeatsAndStopKeys) {
  struct Case { const char* name; std::vector<Ev> events; std::vector<Shape> expected; };
  const auto click = Action::click, dbl = Action::doubleClick, key = Action::key;
  // A second click with count 2 turns the earlier single click into a double that keeps the
  // earlier time: 3 points and 0.5 s away fold, 9 points or 0.8 s do not. A click already repeated
  // is not converted, so 1.0, 1.5 and a double at 1.7 give two steps. Repeats measure the gap from
  // the previous event: 1, 2.4 and 3.8 fold although the ends are 2.8 s apart, while one gap of
  // 1.6 s splits. A distance of exactly 8 still counts as the same place.
  const Case cases[] = {
      {"double click 3 points away", {clickAt(1.0, 0, 0), clickAt(1.5, 3, 0, 2)}, {{dbl, 1.0, 1}}},
      {"9 points away", {clickAt(1.0, 0, 0), clickAt(1.5, 9, 0, 2)}, {{click, 1.0, 1}, {dbl, 1.5, 1}}},
      {"0.8 s apart", {clickAt(1.0, 0, 0), clickAt(1.8, 0, 0, 2)}, {{click, 1.0, 1}, {dbl, 1.8, 1}}},
      {"triple click", {clickAt(1.0, 0, 0), clickAt(1.3, 0, 0, 2), clickAt(1.6, 0, 0, 3)}, {{dbl, 1.0, 1}}},
      {"repeated click then a double",
       {clickAt(1.0, 0, 0), clickAt(1.5, 0, 0), clickAt(1.7, 0, 0, 2)},
       {{click, 1.0, 2}, {dbl, 1.7, 1}}},
      {"steady run 1.4 s apart", {button(1, "Next"), button(2.4, "Next"), button(3.8, "Next")}, {{click, 1, 3}}},
      {"1.6 s apart", {button(1, "Next"), button(2.6, "Next")}, {{click, 1, 1}, {click, 2.6, 1}}},
      {"8 points apart", {clickAt(1, 0, 0), clickAt(2, 8, 0)}, {{click, 1, 2}}},
      {"8.01 points apart", {clickAt(1, 0, 0), clickAt(2, 8.01, 0)}, {{click, 1, 1}, {click, 2, 1}}},
      {"with and without a position",
       {clickAt(1, 0, 0), {ReproEvent::Kind::click, 1.5, 1, {}, {}, {}, {}, {}}},
       {{click, 1, 1}, {click, 1.5, 1}}},
      {"same title, other role", {button(1, "OK"), button(1.5, "OK", "AXLink")}, {{click, 1, 1}, {click, 1.5, 1}}},
      {"key, click, key", {press(1, "⌘Z"), button(1.5, "OK"), press(2, "⌘Z")},
       {{key, 1, 1}, {click, 1.5, 1}, {key, 2, 1}}},
      {"quick keys", {press(1, "⌘Z"), press(2, "⌘Z"), press(3, "⌘Z")}, {{key, 1, 3}}},
      {"stop pressed twice at the end", {button(1, "OK"), press(5, "⌃⌘R"), press(9, "⌃⌘R")}, {{click, 1, 1}}},
      {"stop in the middle stays", {press(1, "⌃⌘R"), button(5, "OK"), press(9, "⌃⌘R")},
       {{key, 1, 1}, {click, 5, 1}}},
      {"time order, not log order", {button(5, "B"), button(1, "A")}, {{click, 1, 1}, {click, 5, 1}}},
  };
  // The last argument lists the stop shortcuts. Trailing presses of them are dropped, however many
  // there are, but one followed by another step stays.
  for (const auto& c : cases)
    EXPECT_EQ(shapes(ReproStepBuilder::steps(logOf(c.events), {}, {"⌃⌘R"})), c.expected) << c.name;

  // A key without a label does not match a stop shortcut. Being last, it also shields the real
  // stop press before it, so all three steps remain.
  auto unlabelled = logOf({button(1, "OK"), press(5, "⌃⌘R")});
  ReproEvent noLabel;
  noLabel.kind = ReproEvent::Kind::key;
  noLabel.time = 9;
  unlabelled.add(noLabel);
  EXPECT_EQ(ReproStepBuilder::steps(unlabelled, {}, {"⌃⌘R"}).steps.size(), 3u);
  // With no stop shortcuts given, the same key press is an ordinary step.
  EXPECT_EQ(ReproStepBuilder::steps(logOf({press(5, "⌃⌘R")}), {}, {}).steps.size(), 1u);
}

TEST(ReproStepBuilder, AttachesCaptionsAndKeepsTwoHundredSteps) {
  auto cue = [](double start, std::vector<std::string> lines) { return CaptionCue{start, start + 1, std::move(lines)}; };

  // Without steps there is nothing to attach captions to, so they all become the intro, sorted by
  // start time.
  auto none = ReproStepBuilder::steps(ReproLog{}, {cue(3, {"second"}), cue(1, {"first"})}, {});
  EXPECT_TRUE(none.isEmpty());
  EXPECT_EQ(none.intro, (std::vector<std::string>{"first", "second"}));

  // A caption may start slightly before the step it describes. With steps at 2 and 5, the one at
  // 4.6 goes to B but 4.4 stays with A, and 1.4 is still too early for A and joins the intro. The
  // blank caption at 9 disappears. Lines are joined with a space and trimmed at the outer ends,
  // which leaves the double space in "two  lines".
  auto some = ReproStepBuilder::steps(logOf({button(2, "A"), button(5, "B")}),
                                      {cue(4.6, {"at B"}), cue(4.4, {"at A"}), cue(1, {"before"}), cue(9, {" ", ""}),
                                       cue(6, {" two ", "lines "}), cue(1.4, {"also before"})},
                                      {});
  EXPECT_EQ(some.intro, (std::vector<std::string>{"before", "also before"}));
  EXPECT_EQ(some.steps[0].said, (std::vector<std::string>{"at A"}));
  EXPECT_EQ(some.steps[1].said, (std::vector<std::string>{"at B", "two  lines"}));

  std::vector<Ev> many;
  // Distinct titles and 2 s gaps prevent folding, so 250 events would make 250 steps. The first
  // 200 are kept, B0 to B199, and a caption after the cut goes to the last one kept.
  for (int i = 0; i < 250; ++i) many.push_back(button(i * 2.0, ("B" + std::to_string(i)).c_str()));
  auto limited = ReproStepBuilder::steps(logOf(many), {cue(1000, {"late"})}, {});
  ASSERT_EQ(limited.steps.size(), ReproStepBuilder::maximumSteps);
  EXPECT_EQ(limited.steps.back().title, "B199");
  EXPECT_EQ(limited.steps.back().said, (std::vector<std::string>{"late"}));

  ReproSteps one;
  one.steps = {ReproStep(Action::click, 9.8), ReproStep(Action::click, 1)};
  struct Case { double duration; std::size_t limit; std::vector<double> times; };
  // The frame is taken 0.5 s after the step: 1 gives 1.5. Since 9.8 would give 10.3, past the end,
  // it is held at 9.9, a tenth before the duration of 10. A duration of 0.05 would make that bound
  // negative, so the times become 0. Results follow step order, not time, and the limit keeps the
  // first ones.
  const Case cases[] = {{10, 5, {9.9, 1.5}}, {0.05, 5, {0, 0}}, {10, 0, {}}, {10, 1, {9.9}}};
  for (const auto& c : cases) {
    auto times = ReproStepBuilder::keyFrameTimes(one, c.duration, 0.5, c.limit);
    // Stops here on a wrong size, so the loop below can't index past the expected list.
    ASSERT_EQ(times.size(), c.times.size());
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], c.times[i], 1e-9);
  }
}

TEST(ReproStep, Wording) {
  auto step = [](Action action, std::optional<std::string> title, std::optional<std::string> role) {
    ReproStep s(action, 42);
    s.title = std::move(title);
    s.role = std::move(role);
    return s;
  };
  // The window is set but must not appear in the sentence, because a titled control is described
  // without it.
  ReproStep save = step(Action::click, "Save", "AXButton");
  save.app = "TextEdit";
  save.window = "Untitled";
  ReproStep email = step(Action::click, "Email", "AXTextField");
  email.app = "Safari";
  ReproStep file = step(Action::click, "File", "AXMenuBarItem");
  file.app = "Preview";
  ReproStep item = step(Action::click, "Copy", "AXMenuItem");
  ReproStep itemRight = step(Action::rightClick, "Copy", "AXMenuItem");
  // The subrole decides here: the sentence says "tab" although the role is a radio button.
  ReproStep tab = step(Action::doubleClick, "General", "AXRadioButton");
  tab.subrole = "AXTabButton";
  // Coordinates are rounded, 412.4 to 412 and 95.5 to 96. Double quotes inside the window name
  // become single ones, so they can't end the quoted name early.
  ReproStep finder = step(Action::doubleClick, std::nullopt, std::nullopt);
  finder.x = 412.4;
  finder.y = 95.5;
  finder.app = "Finder";
  finder.window = "Down\"loads\"";
  // An empty app and a window of white space count as missing, leaving just the position.
  ReproStep loose = finder;
  loose.app = "";
  loose.window = " \n ";
  // One coordinate alone is not a position, so the sentence falls back to the window.
  ReproStep lonely = step(Action::click, std::nullopt, std::nullopt);
  lonely.x = -2.5;
  lonely.window = "Main";
  ReproStep outside = step(Action::click, std::nullopt, std::nullopt);
  outside.x = 1500;
  outside.y = 20;
  outside.inRecording = false;
  // For a key step neither the window nor being outside the recording is mentioned, though both
  // are set.
  ReproStep undo(Action::key, 3);
  undo.keys = "⌘Z";
  undo.app = "TextEdit";
  undo.repeats = 3;
  undo.inRecording = false;
  undo.window = "Doc";
  ReproStep anyKey(Action::key, 3);

  struct Case { ReproStep step; const char* text; };
  const Case cases[] = {
      {save, "Click \"Save\" in TextEdit"},
      {email, "Click the \"Email\" field in Safari"},
      {file, "Open the \"File\" menu in Preview"},
      {item, "Choose \"Copy\""},
      {itemRight, "Right-click \"Copy\""},
      {tab, "Double-click the \"General\" tab"},
      {step(Action::click, "Wrap", "AXCheckBox"), "Click the \"Wrap\" checkbox"},
      {step(Action::click, "Size", "AXPopUpButton"), "Click the \"Size\" menu"},
      {step(Action::click, "Zoom", "AXSlider"), "Click the \"Zoom\" slider"},
      {step(Action::click, "Docs", "AXLink"), "Click the \"Docs\" link"},
      {finder, "Double-click at 412, 96 in Finder, window \"Down'loads'\""},
      {loose, "Double-click at 412, 96"},
      {lonely, "Click in the window \"Main\""},
      {outside, "Click at 1500, 20 (outside the recording)"},
      {undo, "Press ⌘Z 3 times in TextEdit"},
      {anyKey, "Press a shortcut"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.step.text(), c.text);
  EXPECT_EQ(undo.line(3), "3. Press ⌘Z 3 times in TextEdit (0:03)");

  // A count of 3 still becomes a double click, the title is trimmed and its quotes replaced, and
  // an unset inRecording is taken as true.
  ReproEvent e = fixture::click(1, "A", nullptr, 1, 2);
  e.clickCount = 3;
  e.title = "  say \"hi\"\n";
  e.inRecording.reset();
  ReproStep fromEvent(e);
  EXPECT_EQ(fromEvent.action, Action::doubleClick);
  EXPECT_EQ(fromEvent.title, "say 'hi'");
  EXPECT_TRUE(fromEvent.inRecording);
  // The right-click kind wins over the count of 3 left from above.
  e.kind = ReproEvent::Kind::rightClick;
  EXPECT_EQ(ReproStep(e).action, Action::rightClick);
}

TEST(ReproText, TimesAndNames) {
  struct T { double seconds; const char* text; };
  // Seconds are cut, not rounded, so 59.999 stays at 0:59. Hours appear from 3600 on and may pass
  // two digits. Negative and non-finite values become 0:00.
  const T times[] = {{0, "0:00"},       {65.9, "1:05"},      {3599.9, "59:59"}, {3600, "1:00:00"},
                     {3725, "1:02:05"}, {-3, "0:00"},        {59.999, "0:59"},  {NAN, "0:00"},
                     {INFINITY, "0:00"}, {360000, "100:00:00"}};
  for (const auto& t : times) EXPECT_EQ(ReproTime::text(t.seconds), t.text) << t.seconds;

  std::string sixty(60, 'x'), eighty(80, 'y');
  struct N { std::optional<std::string> in, out; };
  // White space runs shrink to one space, and a blank name becomes no name. Sixty characters fit;
  // eighty become 59 plus an ellipsis, again 60.
  const N names[] = {
      {std::nullopt, std::nullopt},
      {" \n\t", std::nullopt},
      {"  a \n  b\t", "a b"},
      {"\"quoted\"", "'quoted'"},
      {sixty, sixty},
      {eighty, std::string(59, 'y') + "…"},
  };
  for (const auto& n : names) EXPECT_EQ(ReproText::name(n.in), n.out) << n.in.value_or("(none)");
}

TEST(CaptionFileReader, ReadsWebVTTAndSubRip) {
  // Covers a note block, a cue identifier, settings after the end time, a blank cue, a time with
  // four fields and a last cue without a blank line. Entities are decoded once: "&amp;lt;" must
  // give "&lt;", not "<".
  const std::string vtt =
      "WEBVTT\n\nNOTE a note\nspanning lines\n\nintro-1\n00:01.500 --> 00:04.000 align:start\nHello &amp;lt; there\n"
      "second &lt;line&gt;\n\n00:05.000 --> 00:06.000\n   \n\n1:2:3:4 --> 00:05\nskipped\ntoo\n\n"
      "00:07.000 --> 00:08.000\nlast without blank";
  std::string crlf;
  for (char c : vtt) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::vector<CaptionCue> expected{
      {1.5, 4, {"Hello &lt; there", "second <line>"}},
      {7, 8, {"last without blank"}},
  };
  EXPECT_EQ(CaptionFormatter::cues(vtt), expected);
  EXPECT_EQ(CaptionFormatter::cues(crlf), expected);

  // SubRip differs in its comma before the milliseconds and its numbered cues.
  const std::string srt = "1\r\n00:00:01,250 --> 00:00:02,000\r\nOne\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nTwo\r\n";
  EXPECT_EQ(CaptionFormatter::cues(srt),
            (std::vector<CaptionCue>{{1.25, 2, {"One"}}, {3, 4, {"Two"}}}));

  struct Timing { const char* line; bool opens; };
  // "1e1" and "inf" are forms a general number parser such as strtod accepts, yet they must not
  // open a cue. Spaces around the arrow are optional, but U+2028 doesn't pass as one.
  const Timing timings[] = {
      {"00:01 --> 00:02", true},        {"01:00:01.5 --> 01:00:02", true}, {"00:01 --> 00:02 --> 00:03", false},
      {"1e1:00 --> 00:02", false},      {"00:01 -->", false},              {"inf:00 --> 00:02", false},
      {"00:01\u2028--> 00:02", false},  {"00:01-->00:02", true},
  };
  // The text line is needed because a cue without text is dropped, which would look like a refused
  // timing.
  for (const auto& t : timings)
    EXPECT_EQ(CaptionFormatter::cues(std::string(t.line) + "\ntext").size(), t.opens ? 1u : 0u) << t.line;
}

}  // namespace
}  // namespace pictrove
