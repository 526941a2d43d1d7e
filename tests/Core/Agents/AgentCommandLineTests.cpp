/*
 * Checks the command line from words to a command, a help text or a usage error. The helpers parse
 * against a fixed working folder and home, so expected paths can be written out in full. One table
 * pairs bad input with the exact message, another pairs good input with the command it must equal,
 * and the two meet at the limits: 50 marks pass and 51 don't. The rest covers where help words are
 * recognised, how help is laid out, how numbers are read, and which commands capture or redact.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "Core/Agents/AgentCommandLine.h"

namespace pictrove {
namespace {

using Words = std::vector<std::string>;

// Splits at whitespace with no quoting, so a word can't contain a blank or be empty. Rows that
// need such a word list their words by hand.
Words split(const std::string& line) {
  Words words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Relative paths resolve under /Users/me/work and a leading ~ under /Users/me; the path rows below
// depend on both.
AgentInvocation parse(const Words& words) { return AgentCommandLine::parse(words, "/Users/me/work", "/Users/me"); }

// Turns the outcome into a string that can be compared. Input that parses after all gives "(no
// error)", which matches no expected message, so the row fails instead of passing unnoticed.
std::string failure(const Words& words) {
  try {
    parse(words);
  } catch (const AgentUsageError& error) {
    return error.message();
  }
  return "(no error)";
}

AgentCommand command(const Words& words) {
  auto invocation = parse(words);
  // An ASSERT can't be used in a function that returns a value, so this records the failure and
  // the next line returns a default command instead of reading an empty optional.
  EXPECT_TRUE(invocation.command()) << words.front();
  return invocation.command() ? *invocation.command() : AgentCommand{};
}

// Chosen over the template below when the argument is a Crop, since a plain function wins a tie.
// It also accepts a bare braced list, from which a template can't deduce its type.
AgentAction edit(AgentEdit::Crop e, AgentEditInput input = AgentEditInput::last()) { return {AgentAction::Edit{{e}, input}}; }
template <class E>
AgentAction edit(E e, AgentEditInput input = AgentEditInput::last()) {
  return {AgentAction::Edit{{std::move(e)}, std::move(input)}};
}

const std::string shotUsage = "Usage: pictrove shot --area x,y,w,h | --window <app or title> | --screen <n>";

TEST(AgentCommandLine, EveryMessageWithWhatRaisesIt) {
  // Shared by shot and record. The edit options measure in image pixels and have a message of
  // their own.
  const std::string area = "--area is x,y,w,h in pixels, for example 0,0,800,600.";
  const std::string length = "record needs a length in seconds, for example record 10.";
  // One more than the 50 marks accepted in the next test.
  Words fiftyOne{"edit", "annotate", "last"};
  for (int i = 0; i < 51; ++i) {
    fiftyOne.push_back("--step");
    fiftyOne.push_back("1,2");
  }
  // Has both too many marks and a malformed last one. The table expects the message about the
  // malformed one, so values are read before the marks are counted.
  Words badAmongMany = fiftyOne;
  badAmongMany.back() = "1";
  Words fiftyOneRegions{"edit", "redact", "last"};
  for (int i = 0; i < 51; ++i) {
    fiftyOneRegions.push_back("--region");
    fiftyOneRegions.push_back("0,0,5,5");
  }
  // One word more than a search takes; the next test shows that twenty still pass.
  Words twentyOne{"history", "search"};
  for (int i = 0; i < 21; ++i) twentyOne.push_back("w");

  struct Case {
    Words words;
    std::string message;
  };
  // Command and option names are matched with their case, so Shot and --Area are unknown. Blanks
  // around a number in a list are fine, but a field of nothing but a blank is an error. Where a
  // limit is tested, the value lies just past it: display 33, 201 characters for a window, 1025
  // for a path, 401 for padding. A pair is compared as typed, ignoring the case of last-after,
  // before paths are resolved: a.png twice is refused here, while a.png and ./a.png pass in the
  // next test.
  const Case cases[] = {
      {split("snap"), "Unknown command \"snap\". Run pictrove --help."},
      {split("Shot --screen 1"), "Unknown command \"Shot\". Run pictrove --help."},
      {split("history"), "Usage: pictrove history search <words>"},
      {split("edit rotate last"),
       "Usage: pictrove edit crop <file|last> --rect x,y,w,h\n"
       "Usage: pictrove edit annotate <file|last> [--arrow x1,y1,x2,y2] [--box x,y,w,h] [--text x,y,words] "
       "[--step x,y] [--color red]\n"
       "Usage: pictrove edit redact <file|last> [--region x,y,w,h]...\n"
       "Usage: pictrove edit resize <file|last> --width <px> | --height <px> | --scale <factor>\n"
       "Usage: pictrove edit compress <file|last> [--size <MB>] [--quality 0.1-1]\n"
       "Usage: pictrove edit beautify <file|last> --preset <name> | [--padding <px>] [--background "
       "<color|gradient|wallpaper>] [--corners <px>] [--shadow <px>] [--size <preset|WxH>]"},
      {split("shot extra --screen 1"), shotUsage},
      {twentyOne, "Usage: pictrove history search <words>"},
      {split("record"), "Usage: pictrove record <seconds> [--area x,y,w,h]"},
      {split("edit crop --rect 0,0,1,1"), "Usage: pictrove edit crop <file|last> --rect x,y,w,h"},
      {split("shot --bogus"), "Unknown option --bogus for shot. Run pictrove shot --help."},
      {split("edit crop last --foo=1"), "Unknown option --foo for edit crop. Run pictrove edit crop --help."},
      {split("shot --Area 0,0,9,9"), "Unknown option --Area for shot. Run pictrove shot --help."},
      {split("last --ocr=yes"), "--ocr doesn't take a value."},
      {split("last --json="), "--json doesn't take a value."},
      {split("shot --area="), "--area needs a value: --area x,y,w,h"},
      {split("shot --window"), "--window needs a value: --window <app or title>"},
      {split("last --out"), "--out needs a value: --out <path>"},
      {split("shot --area 0,0,10,10 --area 0,0,20,20"), "--area is given twice."},
      {split("shot --screen 1 --out a.png --out=b.png"), "--out is given twice."},
      {split("last --redact --no-redact"), "Use --redact or --no-redact, not both."},
      {split("shot --screen 1 --out") , "--out needs a value: --out <path>"},
      {{"last", "--out", std::string(1025, 'a')}, "--out is too long."},
      {{"last", "--out", std::string("a\0b", 3)}, "--out is too long."},
      {{"edit", "crop", std::string(1025, 'f'), "--rect", "0,0,1,1"}, "--out is too long."},
      {split("shot"), "shot needs exactly one of --area, --window or --screen."},
      {split("shot --area 0,0,10,10 --screen 1"), "shot needs exactly one of --area, --window or --screen."},
      {split("shot --area 0,0,0.5,10"), area},
      {split("shot --area 1,2,3"), area},
      {split("shot --area 0,0,inf,10"), area},
      {split("shot --area 0,0,nan,10"), area},
      {split("shot --area 0,0,1e999,10"), area},
      {{"shot", "--area", "0,0, ,10,10"}, area},
      {{"shot", "--area", "0,0,10 ,10x"}, area},
      {{"shot", "--window", " \n\t"}, "--window needs an app name or a window title."},
      {{"shot", "--window", std::string(201, 'w')}, "--window needs an app name or a window title."},
      {split("shot --screen 33"), "--screen needs a display number: 1 for the main display, 2 for the next."},
      {split("shot --screen 0"), "--screen needs a display number: 1 for the main display, 2 for the next."},
      {split("shot --screen x"), "--screen needs a display number: 1 for the main display, 2 for the next."},
      {split("shot --screen 1.0"), "--screen needs a display number: 1 for the main display, 2 for the next."},
      {split("same-area --label later"), "--label is before or after."},
      {split("record 60.5"), "A clip can be at most 60 seconds."},
      {split("record 0"), length},
      {split("record -5"), length},
      {split("record inf"), length},
      {split("record nan"), length},
      {split("record ten"), length},
      {split("record 10ss"), length},
      {{"record", " 10"}, length},
      {split("record 10 --area 0,0,2,2,2"), area},
      {{"history", "search", " ", "\n"}, "history search needs a few words to look for."},
      {split("edit crop last"), "edit crop needs --rect x,y,w,h."},
      {split("edit crop last --rect 0,0,0,10"), "--rect is x,y,w,h in image pixels, for example 0,0,800,600."},
      {split("edit annotate last"), "edit annotate needs at least one --arrow, --box, --text or --step."},
      {split("edit annotate last --color red"), "edit annotate needs at least one --arrow, --box, --text or --step."},
      {split("edit annotate last --arrow 1,2,3"), "--arrow is x1,y1,x2,y2 in image pixels."},
      {split("edit annotate last --arrow 1,2,3,4,"), "--arrow is x1,y1,x2,y2 in image pixels."},
      {split("edit annotate last --box 1,2,3"), "--box is x,y,w,h in image pixels, for example 0,0,800,600."},
      {{"edit", "annotate", "last", "--text", "40,30,   "}, "--text is x,y,words, for example 40,30,Click here."},
      {split("edit annotate last --text 40,Hello"), "--text is x,y,words, for example 40,30,Click here."},
      {split("edit annotate last --text x,30,Hello"), "--text is x,y,words, for example 40,30,Click here."},
      {{"edit", "annotate", "last", "--text", "1,2," + std::string(201, 'a')},
       "--text is x,y,words, for example 40,30,Click here."},
      {split("edit annotate last --step 1"), "--step is x,y in image pixels."},
      {fiftyOne, "At most 50 marks in one edit."},
      {badAmongMany, "--step is x,y in image pixels."},
      {split("edit annotate last --step 1,2 --color pink"),
       "--color is one of red, orange, yellow, green, blue, purple, black, white."},
      {split("edit annotate last --step 1,2 --color red --color blue"), "--color is given twice."},
      {split("edit redact last --region 1,2"), "--region is x,y,w,h in image pixels, for example 0,0,800,600."},
      {fiftyOneRegions, "At most 50 regions in one edit."},
      {split("edit redact last --no-redact"), "Nothing to hide: give --region, or leave redaction on."},
      {split("edit resize last"), "edit resize needs --width, --height or --scale."},
      {split("edit resize last --width 0"), "--width is a number of pixels from 1 to 16384."},
      {split("edit resize last --width 100 --height 16385"), "--height is a number of pixels from 1 to 16384."},
      {split("edit resize last --width 1.5"), "--width is a number of pixels from 1 to 16384."},
      {split("edit resize last --width 99999999999999999999"), "--width is a number of pixels from 1 to 16384."},
      {split("edit resize last --scale 0.5 --width 100"), "Use --scale, or --width and --height, not both."},
      {split("edit resize last --scale 9"), "--scale is a factor from 0.01 to 8, for example 0.5."},
      {split("edit resize last --scale 0.001"), "--scale is a factor from 0.01 to 8, for example 0.5."},
      {split("edit compress last --size 0"), "--size is a number of megabytes, for example 8."},
      {split("edit compress last --size 2001"), "--size is a number of megabytes, for example 8."},
      {split("edit compress last --size 8MB"), "--size is a number of megabytes, for example 8."},
      {split("edit compress last --quality 1.1"), "--quality is from 0.1 to 1."},
      {split("edit compress last --quality nan"), "--quality is from 0.1 to 1."},
      {split("pair --before a.png"), "pair needs --before and --after: a file, or last-before and last-after."},
      {split("pair --before a --after b --layout diagonal"), "--layout is auto, side or stacked."},
      {split("pair --before a --after b --gif --layout side"),
       "--layout is for images; a GIF shows one capture at a time."},
      {split("pair --before a.png --after a.png"), "Pick two different captures for --before and --after."},
      {split("pair --before LAST-AFTER --after last-after"), "Pick two different captures for --before and --after."},
      {split("edit beautify last --padding 401"), "--padding is a whole number from 0 to 400."},
      {split("edit beautify last --corners -1"), "--corners is a whole number from 0 to 200."},
      {split("edit beautify last --shadow 50.5"), "--shadow is a whole number from 0 to 100."},
      {{"edit", "beautify", "last", "--preset", " \t "}, "--preset needs the name of a Beautify preset."},
      {{"edit", "beautify", "last", "--preset", std::string(61, 'p')}, "--preset needs the name of a Beautify preset."},
      {split("edit beautify last --background plaid"),
       "--background is transparent, wallpaper, #RRGGBB, a gradient name or gradient:#RRGGBB,#RRGGBB."},
      {split("edit beautify last --size 8x8"),
       "--size is original, x, x-square, linkedin, readme, WxH or Ww (16 to 8192 pixels)."},
      // The first problem met is reported: a number before the preset.
      {{"edit", "beautify", "last", "--preset", " ", "--padding", "-1"}, "--padding is a whole number from 0 to 400."},
  };
  for (const auto& c : cases) {
    std::string joined;
    // Cuts words to 40 characters so that the rows with a thousand letters don't flood the failure
    // text.
    for (const auto& w : c.words) joined += w.substr(0, 40) + " ";
    EXPECT_EQ(failure(c.words), c.message) << joined;
  }
}

// Expected commands leave out trailing fields, whose defaults are no output path, redaction on and
// JSON off. A row spells them out only when it changes one of them.
TEST(AgentCommandLine, CommandsWithEveryOptionForm) {
  // The target of several spellings below: with an equals sign, with blanks, with a doubled comma
  // whose empty field is dropped, and as 0x0,0,8e2,0x258, where 8e2 is 800 and 0x258 is 600.
  const AgentAction areaShot{AgentAction::Shot{AgentShotTarget::area({0, 0, 800, 600})}};
  Words fifty{"edit", "annotate", "last"};
  std::vector<AgentMark> fiftySteps;
  for (int i = 0; i < 50; ++i) {
    // Uses the equals form to show that an option repeated this way still adds up, in the order
    // given: mark i sits at x = i.
    fifty.push_back("--step=" + std::to_string(i) + ",1");
    fiftySteps.push_back(AgentMark::step({double(i), 1}));
  }
  Words twenty{"history", "search"};
  for (int i = 0; i < 20; ++i) twenty.push_back("w");

  // Every field is set, so an option that parses but isn't stored shows up as a difference.
  // Corners 0 and shadow 100 are ends of their accepted ranges.
  AgentBeautify beautify;
  beautify.preset = "Clean Look";
  beautify.padding = 40;
  // Built by the same kind of spec text the option takes, so the row compares results without
  // repeating how a color is stored.
  beautify.background = BeautifyBackground::fromSpec("#112233");
  beautify.cornerRadius = 0;
  beautify.shadow = 100;
  beautify.size = BeautifySize::fromSpec("x");

  struct Case {
    Words words;
    AgentCommand expected;
  };
  // Repeating a flag such as --json is harmless, while repeating --area is an error above. An
  // option that needs a value takes the next word even if it looks like an option, so --window -h
  // looks for "-h". One s may follow the seconds, in either case; 10ss is refused. For edit,
  // "last" must be lowercase and LAST is a file, but last-before and last-after may use capitals.
  // Paths are tidied as text: .. can't climb above the root, ~other isn't expanded and a trailing
  // slash stays. The 1024 limit applies before the folder is put in front.
  const Case cases[] = {
      {split("shot --area=0,0,800,600"), {areaShot}},
      {split("shot --area 0,0,800,600 --json --json"), {areaShot, std::nullopt, true, true}},
      {{"shot", "--area", "0, 0, 800,\t600"}, {areaShot}},
      {split("shot --area 0,,0,800,600"), {areaShot}},
      {split("shot --area 0x0,0,8e2,0x258"), {areaShot}},
      {split("shot --area -100,-50,10,10"), {{AgentAction::Shot{AgentShotTarget::area({-100, -50, 10, 10})}}}},
      {{"shot", "--window", " Safari \n"}, {{AgentAction::Shot{AgentShotTarget::window("Safari")}}}},
      {split("shot --window -h"), {{AgentAction::Shot{AgentShotTarget::window("-h")}}}},
      {split("shot --screen +2 --no-redact"),
       {{AgentAction::Shot{AgentShotTarget::screen(2)}}, std::nullopt, false, false}},
      {split("shot --screen 32 --redact"), {{AgentAction::Shot{AgentShotTarget::screen(32)}}}},
      {split("same-area"), {{AgentAction::SameArea{}}}},
      {split("same-area --label BEFORE"), {{AgentAction::SameArea{AgentCaptureLabel::before}}}},
      {split("record 60"), {{AgentAction::Record{60, std::nullopt}}}},
      {split("record 1.5s --area 1,2,3,4"), {{AgentAction::Record{1.5, Rect{1, 2, 3, 4}}}}},
      {split("record 10S"), {{AgentAction::Record{10, std::nullopt}}}},
      {split("last --ocr"), {{AgentAction::Last{true}}}},
      {split("last"), {{AgentAction::Last{false}}}},
      {split("history search -- --weird words"), {{AgentAction::Search{"--weird words"}}}},
      {split("history search -5 degrees"), {{AgentAction::Search{"-5 degrees"}}}},
      {twenty, {{AgentAction::Search{"w w w w w w w w w w w w w w w w w w w w"}}}},
      {split("edit crop last --rect 0,0,10,10"), {edit(AgentEdit::Crop{{0, 0, 10, 10}})}},
      {split("edit crop LAST --rect 0,0,1,1"),
       {edit(AgentEdit::Crop{{0, 0, 1, 1}}, AgentEditInput::path("/Users/me/work/LAST"))}},
      {split("edit crop ~/Desktop/shot.png --rect 0,0,1,1"),
       {edit(AgentEdit::Crop{{0, 0, 1, 1}}, AgentEditInput::path("/Users/me/Desktop/shot.png"))}},
      {{"edit", "annotate", "last", "--arrow", "1,2,3,4", "--box=5,6,7,8", "--text", "40,30,Hello, world",
        "--step", "9,10", "--color", "RED"},
       {edit(AgentEdit::Annotate{{AgentMark::arrow({1, 2}, {3, 4}), AgentMark::box({5, 6, 7, 8}),
                                  AgentMark::text({40, 30}, "Hello, world"), AgentMark::step({9, 10})},
                                 AnnotationColor::red})}},
      {split("edit annotate last --step 1,2 --color Blue"),
       {edit(AgentEdit::Annotate{{AgentMark::step({1, 2})}, AnnotationColor::blue})}},
      {fifty, {edit(AgentEdit::Annotate{fiftySteps, AnnotationColor::red})}},
      {split("edit redact last"), {edit(AgentEdit::Redact{})}},
      {split("edit redact last --region 1,2,3,4 --region=5,6,7,8 --no-redact"),
       {edit(AgentEdit::Redact{{{1, 2, 3, 4}, {5, 6, 7, 8}}}), std::nullopt, false}},
      {split("edit resize last --height 300"), {edit(AgentEdit::Resize{AgentResize::size(std::nullopt, 300)})}},
      {split("edit resize last --width 16384 --height 1"), {edit(AgentEdit::Resize{AgentResize::size(16384, 1)})}},
      {split("edit resize last --scale 0.01"), {edit(AgentEdit::Resize{AgentResize::scale(0.01)})}},
      {split("edit compress last"), {edit(AgentEdit::Compress{})}},
      {split("edit compress last --size 8 --quality 0.7"), {edit(AgentEdit::Compress{8, 0.7})}},
      {split("pair --before a.png --after ./a.png"),
       {{AgentAction::Pair{PairInput::file("/Users/me/work/a.png"), PairInput::file("/Users/me/work/a.png"), false,
                           PairArrangement::automatic}}}},
      {split("pair --before LAST-BEFORE --after last-after --layout Stacked"),
       {{AgentAction::Pair{PairInput::labelled(AgentCaptureLabel::before),
                           PairInput::labelled(AgentCaptureLabel::after), false, PairArrangement::stacked}}}},
      {split("pair --before last-before --after /x/b.png --gif"),
       {{AgentAction::Pair{PairInput::labelled(AgentCaptureLabel::before), PairInput::file("/x/b.png"), true,
                           PairArrangement::automatic}}}},
      {split("edit beautify last"), {edit(AgentEdit::Beautify{})}},
      {{"edit", "beautify", "last", "--preset", "  Clean Look\t", "--padding", "40", "--background", "#112233",
        "--corners", "0", "--shadow", "100", "--size", "x"},
       {edit(AgentEdit::Beautify{beautify})}},
      {split("last --out shots/"), {{AgentAction::Last{}}, "/Users/me/work/shots/"}},
      {split("last --out ../a.png"), {{AgentAction::Last{}}, "/Users/me/a.png"}},
      {split("last --out /"), {{AgentAction::Last{}}, "/"}},
      {split("last --out ~"), {{AgentAction::Last{}}, "/Users/me"}},
      {split("last --out ~other/a.png"), {{AgentAction::Last{}}, "/Users/me/work/~other/a.png"}},
      {split("last --out /a//b/./c/../d.png"), {{AgentAction::Last{}}, "/a/b/d.png"}},
      {split("last --out /../../x"), {{AgentAction::Last{}}, "/x"}},
      {{"last", "--out", std::string(1024, 'a')}, {{AgentAction::Last{}}, "/Users/me/work/" + std::string(1024, 'a')}},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& w : c.words) joined += w.substr(0, 40) + " ";
    // Input that should parse but doesn't is reported with its words and message, and the loop
    // goes on to the remaining rows instead of ending the test.
    try {
      EXPECT_EQ(command(c.words), c.expected) << joined;
    } catch (const AgentUsageError& e) {
      ADD_FAILURE() << joined << ": " << e.message();
    }
  }
}

// Words are read from left to right and a help word ends the reading. That is why --bogus=1 before
// -h is an error while the same option after -h isn't noticed.
TEST(AgentCommandLine, HelpWordsAnswerWithoutCommands) {
  const std::string general = AgentCommandLine::help();
  // Looks the command up by its words and dereferences the result, so a renamed command breaks the
  // test here, before the table is built.
  const auto& crop = *AgentCommandLine::command({"edit", "crop"});
  const auto& shot = *AgentCommandLine::command({"shot"});
  struct Case {
    Words words;
    std::string text;
  };
  // A help word in first place gives the general text whatever follows, even "shot". The word
  // "help" looks for a command in the words after it: extra words are ignored, and an unknown
  // command falls back to the general text.
  const Case cases[] = {
      {{}, general},
      {split("-h"), general},
      {split("--help"), general},
      {split("-h shot"), general},
      {split("--help nonsense --bogus"), general},
      {split("help"), general},
      {split("help nothing"), general},
      {split("help edit crop"), AgentCommandLine::help(crop)},
      {split("help edit crop extra"), AgentCommandLine::help(crop)},
      {split("shot -h"), AgentCommandLine::help(shot)},
      {split("shot --bogus=1 -h"), "(error)"},
      {split("shot -h --bogus=1"), AgentCommandLine::help(shot)},
      {split("edit crop last --rect 0,0,10,10 --help"), AgentCommandLine::help(crop)},
  };
  for (const auto& c : cases) {
    std::string got;
    try {
      auto invocation = parse(c.words);
      // The placeholders for a command and for an error keep the three outcomes apart, since one
      // row expects the error.
      got = invocation.help() ? invocation.help()->text : "(command)";
    } catch (const AgentUsageError&) {
      got = "(error)";
    }
    // The empty word list is one of the rows, so front() has to be guarded.
    EXPECT_EQ(got, c.text) << (c.words.empty() ? "(no words)" : c.words.front());
  }
  // After "--" a help word is a search word.
  EXPECT_EQ(command(split("history search -- -h")).action, (AgentAction{AgentAction::Search{"-h"}}));
}

// Keeps empty lines, including the one after a final newline, so the line counts below would
// notice a stray newline at the end. Empty text gives one empty line.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    auto end = text.find('\n', start);
    // On the last line end is npos, which makes the length enormous; substr stops at the end of
    // the text, so this needs no special case.
    out.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

TEST(AgentCommandLine, GeneralHelpLayout) {
  const std::string text = AgentCommandLine::help();
  auto l = lines(text);
  // Stops the test if the count is off, because the fixed indexes below would read past the end of
  // a shorter text.
  ASSERT_EQ(l.size(), 38u);
  EXPECT_EQ(l[0], "pictrove: ask the running Pictrove app for a screenshot, a short clip, the last capture or a search.");
  EXPECT_EQ(l[4], "Usage: pictrove <command> [options]");
  EXPECT_EQ(l[6], "Commands:");
  // The width of the usage column. It is fixed as a number here so that a change to this usage
  // text points straight at the 157 used in the loop.
  EXPECT_EQ(AgentCommandLine::commands().back().usage.size(), 157u);
  for (std::size_t i = 7; i < 19; ++i) {
    const auto& c = AgentCommandLine::commands()[i - 7];
    // rfind with position 0 can match at the start alone, so this asks whether the line begins
    // with the indented usage.
    EXPECT_EQ(l[i].rfind("  " + c.usage, 0), 0u);
    // Two blanks of indent, 157 for the usage and two more between the columns: each summary
    // starts at offset 161, however short its usage is.
    EXPECT_EQ(l[i].substr(2 + 157 + 2), c.summary) << c.usage;
  }
  EXPECT_EQ(l[20], "Options for every command:");
  EXPECT_EQ(l[21], "  --out <path>              Where the file goes: a file name or a folder. Never overwrites.");
  EXPECT_EQ(l[25], "  -h, --help                Show help, also for one command.");
  EXPECT_EQ(l[27], "Exit codes:");
  EXPECT_EQ(l[31], "  3  Pictrove isn't running");
  EXPECT_EQ(l[37], "  9  busy with another agent request");
  // The text ends without a newline, so whoever prints it has to add one.
  EXPECT_NE(text.back(), '\n');
}

TEST(AgentCommandLine, CommandHelpLayout) {
  // The words must name a real command, since the result of the lookup is dereferenced without a
  // check.
  auto help = [](const Words& words) { return lines(AgentCommandLine::help(*AgentCommandLine::command(words))); };
  auto record = help({"record"});
  // The usage shown for a command is its own followed by the shared options. The "Usage:" lines in
  // error messages leave those out, as the bare "record" row above shows.
  EXPECT_EQ(record[0],
            "Usage: pictrove record <seconds> [--area x,y,w,h] [--out <path>] [--redact | --no-redact] [--json]");
  EXPECT_EQ(record[1], "");
  EXPECT_EQ(record[4], "Options:");

  auto search = help({"history", "search"});
  // Five lines up to and including "Options:", then four shared options. A search has no options
  // of its own, so --out comes right after the heading, at index 5.
  ASSERT_EQ(search.size(), 9u);
  EXPECT_EQ(search[5].rfind("  --out <path>", 0), 0u);

  auto annotate = help({"edit", "annotate"});
  // The five lines up to the heading, five options of annotate's own and the four shared ones. The
  // own options come first, which puts --color, the fifth, at index 9.
  ASSERT_EQ(annotate.size(), 5u + 5 + 4);
  EXPECT_EQ(annotate[9],
            "  --color red|orange|yellow|green|blue|purple|black|white  The color of every mark (red by default).");

  auto pair = help({"pair"});
  // This option is 29 characters wide with its indent, past the column at 28 where descriptions
  // start, so two blanks follow it. The short --gif two lines down is padded to the column.
  EXPECT_EQ(pair[5], "  --before <file|last-before>  The capture before the change, or the last one labelled before.");
  EXPECT_EQ(pair[7], "  --gif                     An animated GIF that shows one, then the other.");
  EXPECT_NE(AgentCommandLine::help(*AgentCommandLine::command({"pair"})).back(), '\n');
}

// Both readers take the whole text or nothing: a blank before or after a number, or a character
// left over, gives no value instead of a partial one.
TEST(AgentCommandLine, NumbersReadInTheCLocaleOnly) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // Hexadecimal and exponents are accepted, which is why an area may be written with 0x258. A
  // comma isn't a decimal point, and 1.5. fails on its last character.
  const Case decimals[] = {{"1.5", 1.5},        {"-2", -2},       {"+3", 3},    {"1e3", 1000},
                           {"0x10", 16},        {"1,5", {}},      {" 1", {}},   {"1 ", {}},
                           {"", {}},            {"1.5.", {}},     {"\t2", {}}};
  for (const auto& c : decimals) EXPECT_EQ(AgentCommandLine::decimalNumber(c.text), c.value) << c.text;
  // These do count as numbers here, so callers must check for them. The error table shows that
  // they do: record inf and an area with nan are both refused.
  for (const char* text : {"inf", "-infinity", "nan"}) {
    auto v = AgentCommandLine::decimalNumber(text);
    ASSERT_TRUE(v) << text;
    EXPECT_FALSE(std::isfinite(*v)) << text;
  }
  // A German number locale in the process does not change what reads.
  const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // Where the German locale isn't installed, setlocale returns null and changes nothing; the two
  // checks then run in the locale already set and must hold there as well.
  EXPECT_EQ(AgentCommandLine::decimalNumber("1.5"), 1.5);
  EXPECT_EQ(AgentCommandLine::decimalNumber("1,5"), std::nullopt);
  // The locale belongs to the whole process, so it is put back to C for the tests that run
  // afterwards.
  if (previous) std::setlocale(LC_NUMERIC, "C");

  struct Whole {
    const char* text;
    std::optional<std::int64_t> value;
  };
  // The limits of 64 bits are read exactly, and one past the largest gives no value instead of
  // wrapping round. Unlike the decimal reader this one refuses 0x1, and it refuses 1.0 too, which
  // is why a display can't be given that way.
  const Whole wholes[] = {{"12", 12},
                          {"+7", 7},
                          {"-9223372036854775808", INT64_MIN},
                          {"9223372036854775807", INT64_MAX},
                          {"9223372036854775808", {}},
                          {"-", {}},
                          {"1.0", {}},
                          {" 1", {}},
                          {"0x1", {}}};
  for (const auto& c : wholes) EXPECT_EQ(AgentCommandLine::wholeNumber(c.text), c.value) << c.text;
}

TEST(AgentCommand, RedactionAndNames) {
  // A recording counts as not redacted even with the flag set. The prompt for a clip and the
  // policy that won't remember one fit with this.
  AgentCommand record{{AgentAction::Record{10, std::nullopt}}, std::nullopt, true};
  EXPECT_FALSE(record.isRedacted());
  AgentCommand shot{{AgentAction::Shot{AgentShotTarget::screen(1)}}, std::nullopt, false};
  EXPECT_FALSE(shot.isRedacted());
  // The same shot with just the flag changed, so the difference comes from the flag and not from
  // the action.
  shot.redact = true;
  EXPECT_TRUE(shot.isRedacted());

  struct Case {
    AgentAction action;
    std::string name;
    bool captures;
  };
  // An action captures when it takes something new from the screen: shot, same-area and record.
  // The last capture, a search, an edit and a pair work with what is already there. The names of
  // edits and searches have two words, as typed on the command line.
  const Case cases[] = {
      {{AgentAction::Shot{AgentShotTarget::screen(1)}}, "shot", true},
      {{AgentAction::SameArea{}}, "same-area", true},
      {{AgentAction::Record{1, std::nullopt}}, "record", true},
      {{AgentAction::Last{}}, "last", false},
      {{AgentAction::Search{"x"}}, "history search", false},
      {edit(AgentEdit::Resize{AgentResize::scale(2)}), "edit resize", false},
      {edit(AgentEdit::Beautify{}), "edit beautify", false},
      {{AgentAction::Pair{PairInput::file("/a"), PairInput::file("/b"), false, PairArrangement::automatic}}, "pair",
       false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.action.name(), c.name);
    EXPECT_EQ(c.action.captures(), c.captures) << c.name;
  }
}

}  // namespace
}  // namespace pictrove
