/*
 * Turns the words of a command line into a typed request, or into help text, and refuses bad input
 * by throwing AgentUsageError with a sentence for the person. A static table describes each
 * command: its words, operand counts, options and builder. parse finds the command, sorts the
 * remaining words into a Parsed by that table, checks the operand count and then calls the
 * builder, which relies on those checks. Paths become absolute only after the builder has run. The
 * number and area parsers at the end are shared by the builders.
 */
#include "Core/Agents/AgentCommandLine.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

#include "Core/Base/SpacesAndTabs.h"
#include "Core/Base/Unicode.h"

namespace pictrove::AgentCommandLine {

namespace {

// Being noreturn, it lets the code after a failed check use a pointer or optional without testing
// it again.
[[noreturn]] void fail(std::string message) { throw AgentUsageError(std::move(message)); }

// Null means the option wasn't given; parse refuses empty values, so a found one has text. The
// pointer leads into p and lasts only as long as p does.
const std::string* value(const Parsed& p, const std::string& name) {
  auto it = p.values.find(name);
  return it == p.values.end() ? nullptr : &it->second;
}

bool has(const Parsed& p, const std::string& name) { return p.flags.contains(name); }

// strtod accepts "inf" and "nan", so decimalNumber can return them. NaN fails every comparison,
// and a range test such as *mb < 0.01 || *mb > 2000 would let it through without this check.
bool isFinite(std::optional<double> v) { return v && std::isfinite(*v); }

std::string pixelsMessage(const std::string& option) {
  return option + " is x,y,w,h in image pixels, for example 0,0,800,600.";
}

// parseArea with the builder's own sentence in place of the --area one.
Rect areaOr(std::string_view text, const std::string& option) {
  try {
    return parseArea(text);
  } catch (const AgentUsageError&) {
    fail(pixelsMessage(option));
  }
}

// front() relies on parse having checked that the command got its one operand. Only the exact word
// last means the latest capture; a file of that name can be given as ./last.
AgentEditInput editInput(const Parsed& p) {
  const std::string& operand = p.positionals.front();
  return operand == "last" ? AgentEditInput::last() : AgentEditInput::path(operand);
}

template <class E>
AgentAction editAction(E e, const Parsed& p) {
  return {AgentAction::Edit{{std::move(e)}, editInput(p)}};
}

// Read from the enum's own table for both the help text and the error message, so a new color
// shows up in both.
std::string colorNames(std::string_view separator) {
  std::string out;
  for (auto color : allCases<AnnotationColor>()) {
    if (!out.empty()) out += separator;
    out += toString(color);
  }
  return out;
}

// Builders, one per command.

AgentAction buildShot(const Parsed& p) {
  const std::string* area = value(p, "--area");
  const std::string* window = value(p, "--window");
  const std::string* screen = value(p, "--screen");
  // Adds the three tests as 0 or 1: --area together with --screen makes 2 and no target makes 0,
  // and both are refused.
  if ((area != nullptr) + (window != nullptr) + (screen != nullptr) != 1)
    fail("shot needs exactly one of --area, --window or --screen.");
  if (area) return {AgentAction::Shot{AgentShotTarget::area(parseArea(*area))}};
  if (window) {
    // Trimmed before it is measured: a value of blanks gets past parse, which refuses only empty
    // ones, and ends here with length 0. The length counts graphemes, so an accented letter is one
    // however it is encoded.
    std::string name = Unicode::trimmed(*window);
    auto length = Unicode::graphemeCount(name);
    if (length < 1 || length > 200) fail("--window needs an app name or a window title.");
    return {AgentAction::Shot{AgentShotTarget::window(std::move(name))}};
  }
  auto number = wholeNumber(*screen);
  if (!number || *number < 1 || *number > 32)
    fail("--screen needs a display number: 1 for the main display, 2 for the next.");
  return {AgentAction::Shot{AgentShotTarget::screen(*number)}};
}

AgentAction buildSameArea(const Parsed& p) {
  AgentAction::SameArea action;
  if (const std::string* label = value(p, "--label")) {
    AgentCaptureLabel parsed{};
    if (!fromString(Unicode::lowercased(*label), parsed)) fail("--label is before or after.");
    action.label = parsed;
  }
  return {action};
}

AgentAction buildRecord(const Parsed& p) {
  AgentAction::Record action;
  action.seconds = parseDuration(p.positionals.front());
  if (const std::string* area = value(p, "--area")) action.area = parseArea(*area);
  return {action};
}

AgentAction buildLast(const Parsed& p) { return {AgentAction::Last{has(p, "--ocr")}}; }

AgentAction buildSearch(const Parsed& p) {
  // Joining the operands makes history search blue button and history search "blue button" the
  // same query. The limit of 200 applies to the joined text, not to each word.
  std::string joined;
  for (const auto& word : p.positionals) {
    if (!joined.empty()) joined += ' ';
    joined += word;
  }
  std::string query = Unicode::trimmed(joined);
  auto length = Unicode::graphemeCount(query);
  if (length < 1 || length > 200) fail("history search needs a few words to look for.");
  return {AgentAction::Search{std::move(query)}};
}

AgentAction buildCrop(const Parsed& p) {
  const std::string* rect = value(p, "--rect");
  if (!rect) fail("edit crop needs --rect x,y,w,h.");
  return editAction(AgentEdit::Crop{areaOr(*rect, "--rect")}, p);
}

AgentAction buildAnnotate(const Parsed& p) {
  AgentEdit::Annotate edit;
  // sequence holds the repeatable options in the order they were typed, across all their names:
  // --step, --box, --step gives marks in just that order, which the numbering of steps depends on.
  // --color isn't repeatable, so it is in values and never reaches parseMark.
  for (const auto& [name, text] : p.sequence) edit.marks.push_back(parseMark(name, text));
  if (edit.marks.empty()) fail("edit annotate needs at least one --arrow, --box, --text or --step.");
  if (edit.marks.size() > maxMarks) fail("At most " + std::to_string(maxMarks) + " marks in one edit.");
  if (const std::string* color = value(p, "--color")) {
    if (!fromString(Unicode::lowercased(*color), edit.color)) fail("--color is one of " + colorNames(", ") + ".");
  }
  return editAction(std::move(edit), p);
}

AgentAction buildRedact(const Parsed& p) {
  AgentEdit::Redact edit;
  // The option name in each entry is ignored because --region is this command's only repeatable
  // option. Adding another one would need a test of entry.first here.
  for (const auto& entry : p.sequence) edit.regions.push_back(areaOr(entry.second, "--region"));
  if (edit.regions.size() > maxMarks) fail("At most " + std::to_string(maxMarks) + " regions in one edit.");
  // No regions is fine while redaction is on, since the finder still has work to do. With
  // --no-redact as well, the edit would change nothing.
  if (edit.regions.empty() && has(p, "--no-redact")) fail("Nothing to hide: give --region, or leave redaction on.");
  return editAction(std::move(edit), p);
}

// An empty result means only that the option is absent; a bad value throws instead. buildResize
// can therefore treat empty as "not asked for".
std::optional<std::int64_t> pixels(const Parsed& p, const std::string& option) {
  const std::string* text = value(p, option);
  if (!text) return std::nullopt;
  auto number = wholeNumber(*text);
  if (!number || *number < 1 || *number > 16384) fail(option + " is a number of pixels from 1 to 16384.");
  return number;
}

AgentAction buildResize(const Parsed& p) {
  auto width = pixels(p, "--width");
  auto height = pixels(p, "--height");
  const std::string* scale = value(p, "--scale");
  if (!scale) {
    if (!width && !height) fail("edit resize needs --width, --height or --scale.");
    // One side may still be empty here: --width 800 alone passes on 800 and no height, leaving the
    // height to follow the proportions.
    return editAction(AgentEdit::Resize{AgentResize::size(width, height)}, p);
  }
  if (width || height) fail("Use --scale, or --width and --height, not both.");
  auto factor = decimalNumber(*scale);
  if (!isFinite(factor) || *factor < 0.01 || *factor > 8) fail("--scale is a factor from 0.01 to 8, for example 0.5.");
  return editAction(AgentEdit::Resize{AgentResize::scale(*factor)}, p);
}

AgentAction buildCompress(const Parsed& p) {
  // Both settings are optional and independent: either, both or neither may be set, and an absent
  // one stays empty so that a default can be chosen later.
  AgentEdit::Compress edit;
  if (const std::string* size = value(p, "--size")) {
    auto mb = decimalNumber(*size);
    if (!isFinite(mb) || *mb < 0.01 || *mb > 2000) fail("--size is a number of megabytes, for example 8.");
    edit.targetMB = mb;
  }
  if (const std::string* quality = value(p, "--quality")) {
    auto q = decimalNumber(*quality);
    if (!isFinite(q) || *q < 0.1 || *q > 1) fail("--quality is from 0.1 to 1.");
    edit.quality = q;
  }
  return editAction(edit, p);
}

AgentAction buildPair(const Parsed& p) {
  const std::string* before = value(p, "--before");
  const std::string* after = value(p, "--after");
  if (!before || !after) fail("pair needs --before and --after: a file, or last-before and last-after.");
  AgentAction::Pair action{PairInput::fromArgument(*before), PairInput::fromArgument(*after), has(p, "--gif"),
                           PairArrangement::automatic};
  if (const std::string* layout = value(p, "--layout")) {
    auto arrangement = arrangementForArgument(*layout);
    if (!arrangement) fail("--layout is auto, side or stacked.");
    // Applies to any valid layout, so --gif --layout auto is refused too, although automatic is
    // what the action already holds.
    if (action.gif) fail("--layout is for images; a GIF shows one capture at a time.");
    action.arrangement = *arrangement;
  }
  if (action.before == action.after) fail("Pick two different captures for --before and --after.");
  return {std::move(action)};
}

// The bounds are inclusive and also make up the message, so the two can't drift apart. Zero is a
// real answer where low is 0: --shadow 0 returns 0, which replaces the preset's shadow, while
// leaving the option out returns nothing and keeps it.
std::optional<std::int64_t> number(const Parsed& p, const std::string& option, std::int64_t low, std::int64_t high) {
  const std::string* text = value(p, option);
  if (!text) return std::nullopt;
  auto n = wholeNumber(*text);
  if (!n || *n < low || *n > high)
    fail(option + " is a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ".");
  return n;
}

AgentAction buildBeautify(const Parsed& p) {
  AgentBeautify options;
  options.padding = number(p, "--padding", 0, 400);
  options.cornerRadius = number(p, "--corners", 0, 200);
  options.shadow = number(p, "--shadow", 0, 100);
  if (const std::string* preset = value(p, "--preset")) {
    // Only the length is checked here. Whether a preset has this name is found out later, in
    // AgentBeautify::style, which has the preferences to look in.
    std::string name = SpacesAndTabs::trimmed(*preset);
    auto length = Unicode::graphemeCount(name);
    if (length < 1 || length > 60) fail("--preset needs the name of a Beautify preset.");
    options.preset = std::move(name);
  }
  if (const std::string* background = value(p, "--background")) {
    options.background = BeautifyBackground::fromSpec(*background);
    if (!options.background)
      fail("--background is transparent, wallpaper, #RRGGBB, a gradient name or gradient:#RRGGBB,#RRGGBB.");
  }
  if (const std::string* size = value(p, "--size")) {
    options.size = BeautifySize::fromSpec(*size);
    if (!options.size) fail("--size is original, x, x-square, linkedin, readme, WxH or Ww (16 to 8192 pixels).");
  }
  return editAction(AgentEdit::Beautify{std::move(options)}, p);
}

// The placeholder does two jobs: it is shown in messages, and its presence tells parse that the
// option takes a value. flag leaves it empty for that reason.
Option valued(std::string name, std::string placeholder, std::string summary, bool repeatable = false) {
  return {std::move(name), std::move(placeholder), std::move(summary), repeatable};
}
Option flag(std::string name, std::string summary) { return {std::move(name), std::nullopt, std::move(summary), false}; }

// The two numbers in each entry are the fewest and the most operands, not counting the command's
// own words. Options listed as repeatable reach the builder through sequence and the others
// through values or flags, so changing that mark means changing the builder too. The order of
// entries doesn't affect which command matches, but it is the order in which usage lines are
// listed.
std::vector<Command> makeCommands() {
  const std::string area = "Pixels from the top left of the main display (logical pixels on a scaled display).";
  return {
      {{"shot"},
       "shot --area x,y,w,h | --window <app or title> | --screen <n>",
       "Take a screenshot of an area, a window or a display.",
       0,
       0,
       {valued("--area", "x,y,w,h", area),
        valued("--window", "<app or title>", "The frontmost window of that app, or with that title."),
        valued("--screen", "<n>", "Display n; 1 is the main display.")},
       buildShot},
      {{"same-area"},
       "same-area [--label before|after]",
       "Capture the last area again, without the picker. The label stays with the file.",
       0,
       0,
       {valued("--label", "before|after", "Mark the capture for a before and after pair.")},
       buildSameArea},
      {{"record"},
       "record <seconds> [--area x,y,w,h]",
       "Record a short video-only clip of the display with the pointer, or an area. Never redacted, so it always asks.",
       1,
       1,
       {valued("--area", "x,y,w,h", area)},
       buildRecord},
      {{"last"},
       "last [--ocr]",
       "The most recent capture: its file, size and date. With --ocr, its text too (needs Copy Text in Settings, AI).",
       0,
       0,
       {flag("--ocr", "Read the text in the capture.")},
       buildLast},
      {{"history", "search"},
       "history search <words>",
       "Search recent captures by name and text (needs Search Captures in Settings, AI).",
       1,
       20,
       {},
       buildSearch},
      {{"edit", "crop"},
       "edit crop <file|last> --rect x,y,w,h",
       "Crop a capture to a rect in image pixels from its top left. Writes a new file.",
       1,
       1,
       {valued("--rect", "x,y,w,h", "The part to keep, in image pixels.")},
       buildCrop},
      {{"edit", "annotate"},
       "edit annotate <file|last> [--arrow x1,y1,x2,y2] [--box x,y,w,h] [--text x,y,words] [--step x,y] [--color red]",
       "Draw arrows, boxes, text labels and numbered steps on a capture, in image pixels. Writes a new file.",
       1,
       1,
       {valued("--arrow", "x1,y1,x2,y2", "An arrow pointing at x2,y2.", true),
        valued("--box", "x,y,w,h", "A rectangle outline.", true),
        valued("--text", "x,y,words", "A text label with its top left at x,y.", true),
        valued("--step", "x,y", "A numbered step: 1, 2, 3 in the order given.", true),
        valued("--color", colorNames("|"), "The color of every mark (red by default).")},
       buildAnnotate},
      {{"edit", "redact"},
       "edit redact <file|last> [--region x,y,w,h]...",
       "Pixelate sensitive info the finder sees (emails, keys, card numbers, faces) and any regions given. Writes a "
       "new file.",
       1,
       1,
       {valued("--region", "x,y,w,h", "Also hide this rect, in image pixels.", true)},
       buildRedact},
      {{"edit", "resize"},
       "edit resize <file|last> --width <px> | --height <px> | --scale <factor>",
       "Resize a capture. With only a width or a height, the other side keeps the proportions. Writes a new file.",
       1,
       1,
       {valued("--width", "<px>", "New width in pixels."), valued("--height", "<px>", "New height in pixels."),
        valued("--scale", "<factor>", "For example 0.5 for half the size.")},
       buildResize},
      {{"edit", "compress"},
       "edit compress <file|last> [--size <MB>] [--quality 0.1-1]",
       "Make a capture smaller: images as JPEG or HEIC, videos to a size with the Compactra engine. Writes a new file.",
       1,
       1,
       {valued("--size", "<MB>", "Fit under this many megabytes (videos: the Recording size limit by default)."),
        valued("--quality", "0.1-1", "Image quality when no size is given (0.7 by default).")},
       buildCompress},
      {{"pair"},
       "pair --before <file|last-before> --after <file|last-after> [--gif] [--layout auto|side|stacked]",
       "Put two captures side by side or stacked with Before and After labels, or alternate them in a GIF. Writes a "
       "new file.",
       0,
       0,
       {valued("--before", "<file|last-before>", "The capture before the change, or the last one labelled before."),
        valued("--after", "<file|last-after>", "The capture after the change, or the last one labelled after."),
        flag("--gif", "An animated GIF that shows one, then the other."),
        valued("--layout", "auto|side|stacked", "Side by side or stacked; auto picks by the shape.")},
       buildPair},
      {{"edit", "beautify"},
       "edit beautify <file|last> --preset <name> | [--padding <px>] [--background <color|gradient|wallpaper>] "
       "[--corners <px>] [--shadow <px>] [--size <preset|WxH>]",
       "Put a screenshot on a background with padding, rounded corners and a shadow, at a size such as an X post. "
       "Uses a Beautify preset (the default one when none is named) and any options over it. Writes a new file.",
       1,
       1,
       {valued("--preset", "<name>", "A Beautify preset from Settings, Capture (the default one when left out)."),
        valued("--padding", "<px>", "Space around the shot, 0 to 400."),
        valued("--background", "<spec>",
               "transparent, wallpaper, #RRGGBB, a gradient name (Meadow, Forest, Daylight, Blossom, Moss) or "
               "gradient:#RRGGBB,#RRGGBB."),
        valued("--corners", "<px>", "Corner radius of the shot, 0 to 200."),
        valued("--shadow", "<px>", "Shadow blur, 0 (none) to 100."),
        valued("--size", "<size>", "original, x (1600x900), x-square, linkedin, readme (1280 wide), WxH or Ww.")},
       buildBeautify},
  };
}

// Always gives one piece more than there are separators, keeping empty ones: "1,,2" gives three
// pieces, and empty text gives one empty piece. Callers decide what an empty piece means.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    auto at = text.find(separator, start);
    pieces.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return pieces;
    start = at + 1;
  }
}

std::string usageLine(const Command& c) { return "Usage: " + std::string(toolName) + " " + c.usage; }

// Folds "." and ".." and doubled slashes without asking the file system.
std::string standardized(const std::string& path) {
  // Works on the text alone, so symbolic links aren't followed: /home/u/../b/./c//d becomes
  // /home/b/c/d. A trailing slash is lost as an empty part, and absolutePath puts it back.
  std::vector<std::string> parts;
  for (auto& part : split(path, '/')) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // With nothing left to remove, ".." is dropped, so /../a stays at the root as /a.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }
  const bool absolute = !path.empty() && path.front() == '/';
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out;
}

}  // namespace

std::string Command::wordsText() const {
  std::string out;
  for (const auto& word : words) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

const std::vector<Command>& commands() {
  // Built once and never changed, so the pointers that command returns, and those parse takes to
  // the options, stay valid while the program runs.
  static const std::vector<Command> table = makeCommands();
  return table;
}

const std::vector<Option>& commonOptions() {
  static const std::vector<Option> options{
      valued("--out", "<path>", "Where the file goes: a file name or a folder. Never overwrites."),
      flag("--redact", "Hide sensitive info: emails, keys, card numbers, faces (the default)."),
      flag("--no-redact", "Keep everything visible. Pictrove asks every time."),
      flag("--json", "Print JSON instead of text."),
  };
  return options;
}

// Matches the leading words and ignores whatever follows, so edit crop a.png finds edit crop.
// Among several matches the one with the most words wins. Null when none fits, as for edit alone.
const Command* command(const std::vector<std::string>& words) {
  const Command* best = nullptr;
  for (const auto& c : commands()) {
    // std::equal reads as many words as the command has, so a shorter list must be skipped first.
    if (words.size() < c.words.size()) continue;
    if (!std::equal(c.words.begin(), c.words.end(), words.begin())) continue;
    if (!best || c.words.size() > best->words.size()) best = &c;
  }
  return best;
}

// Help can be the result at three points: no words or a leading help word, help for a named
// command, and -h or --help among a command's own words. Anything else ends in a command or a
// throw.
AgentInvocation parse(const std::vector<std::string>& words, std::string_view workingDirectory,
                      std::string_view home) {
  if (words.empty() || words.front() == "-h" || words.front() == "--help") return {AgentInvocation::Help{help()}};
  if (words.front() == "help") {
    // With help alone the list is empty, no command matches and the general help is shown, as it
    // is for an unknown name.
    const Command* named = command({words.begin() + 1, words.end()});
    return {AgentInvocation::Help{named ? help(*named) : help()}};
  }

  const Command* found = command(words);
  if (!found) {
    // A known first word with a wrong or missing second one, such as edit or edit foo, gets the
    // usage line of each command that starts with it. Only a first word found nowhere is called
    // unknown.
    std::string lines;
    for (const auto& c : commands()) {
      if (c.words.front() != words.front()) continue;
      if (!lines.empty()) lines += '\n';
      lines += usageLine(c);
    }
    if (!lines.empty()) fail(lines);
    fail("Unknown command \"" + words.front() + "\". Run " + std::string(toolName) + " --help.");
  }
  const Command& cmd = *found;

  std::vector<const Option*> options;
  for (const auto& o : cmd.options) options.push_back(&o);
  for (const auto& o : commonOptions()) options.push_back(&o);

  Parsed parsed;
  for (std::size_t i = cmd.words.size(); i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "-h" || word == "--help") return {AgentInvocation::Help{help(cmd)}};
    // Everything after a bare -- is an operand, which is how a file whose name starts with two
    // dashes can be given.
    if (word == "--") {
      parsed.positionals.insert(parsed.positionals.end(), words.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                words.end());
      break;
    }
    // A single dash doesn't make an option: apart from -h, a word such as -x is an operand.
    if (word.rfind("--", 0) != 0) {
      parsed.positionals.push_back(word);
      continue;
    }
    // Cut at the first equals sign only, so --text=10,20,a=b keeps a=b in its value. With no
    // equals sign, substr takes the whole word as the name.
    const auto equals = word.find('=');
    const std::string name = word.substr(0, equals);
    std::optional<std::string> given;
    if (equals != std::string::npos) given = word.substr(equals + 1);

    const Option* option = nullptr;
    for (const Option* o : options)
      if (o->name == name) {
        option = o;
        break;
      }
    if (!option) {
      const std::string command = cmd.wordsText();
      fail("Unknown option " + name + " for " + command + ". Run " + std::string(toolName) + " " + command +
           " --help.");
    }
    if (!option->value) {
      // Tests whether an equals sign was there, not whether text followed it, so --json= is
      // refused as well.
      if (given) fail(name + " doesn't take a value.");
      parsed.flags.insert(name);
      continue;
    }
    // Takes the next word whatever it looks like, so --area -100,0,800,600 works with its leading
    // minus, and -h after --window is a window name instead of a call for help. The index moves on
    // so that the word isn't read again as an operand.
    if (!given && i + 1 < words.size()) given = words[++i];
    if (!given || given->empty()) fail(name + " needs a value: " + name + " " + *option->value);
    if (option->repeatable) {
      parsed.sequence.emplace_back(name, std::move(*given));
    } else if (!parsed.values.emplace(name, std::move(*given)).second) {
      fail(name + " is given twice.");
    }
  }

  // Must stay ahead of cmd.build: the builders call positionals.front() without checking for an
  // empty list.
  if (parsed.positionals.size() < cmd.minPositionals || parsed.positionals.size() > cmd.maxPositionals)
    fail(usageLine(cmd));
  if (has(parsed, "--redact") && has(parsed, "--no-redact")) fail("Use --redact or --no-redact, not both.");

  AgentCommand result{cmd.build(parsed)};
  if (auto* edit = std::get_if<AgentAction::Edit>(&result.action.value)) {
    // Empty when the operand was last, which has no path to resolve.
    if (edit->input.file) edit->input.file = absolutePath(*edit->input.file, workingDirectory, home);
  } else if (auto* pair = std::get_if<AgentAction::Pair>(&result.action.value)) {
    for (PairInput* input : {&pair->before, &pair->after})
      if (const auto* file = std::get_if<std::string>(&input->value))
        *input = PairInput::file(absolutePath(*file, workingDirectory, home));
  }
  if (const std::string* out = value(parsed, "--out")) result.out = absolutePath(*out, workingDirectory, home);
  // Redaction is on unless turned off. --redact itself changes nothing here and matters only for
  // the conflict check above.
  result.redact = !has(parsed, "--no-redact");
  result.json = has(parsed, "--json");
  return {std::move(result)};
}

std::string absolutePath(std::string_view path, std::string_view workingDirectory, std::string_view home) {
  if (path.size() > 1024 || path.find('\0') != std::string_view::npos) fail("--out is too long.");
  std::string p(path);
  // Only ~ alone or ~/ at the start stands for home; ~name/x is treated as a relative path. With
  // home /home/u, ~/shots/ becomes /home/u/shots/.
  if (p == "~" || p.rfind("~/", 0) == 0) p = std::string(home) + p.substr(1);
  // Has to be noted before standardized drops the slash, because a trailing slash is what marks a
  // folder in AgentCommand::out.
  const bool folder = !p.empty() && p.back() == '/';
  if (p.empty() || p.front() != '/') {
    std::string base(workingDirectory);
    p = base.empty() || base.back() == '/' ? base + p : base + "/" + p;
  }
  std::string result = standardized(p);
  // The root already ends in its slash, and adding another would give //.
  if (folder && result != "/") result += '/';
  return result;
}

Rect parseArea(std::string_view text) {
  std::vector<double> numbers;
  for (const auto& piece : split(text, ',')) {
    // Empty pieces are passed over, so "0,0,800,600," still gives four numbers. A piece of blanks
    // isn't empty: it is trimmed to nothing and refused as a number.
    if (piece.empty()) continue;
    auto n = decimalNumber(SpacesAndTabs::trimmed(piece));
    if (!isFinite(n)) fail("--area is x,y,w,h in pixels, for example 0,0,800,600.");
    numbers.push_back(*n);
  }
  // Only width and height have a lower bound. x and y may be negative, and any of the four may be
  // a fraction.
  if (numbers.size() != 4 || numbers[2] < 1 || numbers[3] < 1)
    fail("--area is x,y,w,h in pixels, for example 0,0,800,600.");
  return {numbers[0], numbers[1], numbers[2], numbers[3]};
}

std::optional<std::vector<double>> parseNumbers(std::string_view text, std::size_t count) {
  auto pieces = split(text, ',');
  // Stricter than parseArea: an empty piece counts, so "1,,2" has three pieces and can't pass as
  // two numbers. Returning nothing instead of throwing lets parseMark name the option in its
  // message.
  if (pieces.size() != count) return std::nullopt;
  std::vector<double> numbers;
  for (const auto& piece : pieces) {
    auto n = decimalNumber(SpacesAndTabs::trimmed(piece));
    if (!isFinite(n)) return std::nullopt;
    numbers.push_back(*n);
  }
  return numbers;
}

double parseDuration(std::string_view text) {
  // Drops one unit letter at most: 10s and 10S are 10 seconds, 10ss is refused, and s alone leaves
  // empty text, which isn't a number.
  if (!text.empty() && (text.back() == 's' || text.back() == 'S')) text.remove_suffix(1);
  auto seconds = decimalNumber(text);
  if (!isFinite(seconds) || *seconds <= 0) fail("record needs a length in seconds, for example record 10.");
  if (*seconds > longestClip)
    fail("A clip can be at most " + std::to_string(static_cast<int>(longestClip)) + " seconds.");
  return *seconds;
}

AgentMark parseMark(const std::string& name, std::string_view text) {
  if (name == "--arrow") {
    auto n = parseNumbers(text, 4);
    if (!n) fail("--arrow is x1,y1,x2,y2 in image pixels.");
    return AgentMark::arrow({(*n)[0], (*n)[1]}, {(*n)[2], (*n)[3]});
  }
  if (name == "--box") return AgentMark::box(areaOr(text, "--box"));
  if (name == "--text") {
    auto first = text.find(',');
    // Only the first two commas separate: "40,30,Hello, world" gives the point 40,30 and the words
    // "Hello, world".
    auto second = first == std::string_view::npos ? first : text.find(',', first + 1);
    if (second != std::string_view::npos) {
      auto at = parseNumbers(text.substr(0, second), 2);
      std::string words = SpacesAndTabs::trimmed(text.substr(second + 1));
      auto length = Unicode::graphemeCount(words);
      if (at && length >= 1 && length <= 200) return AgentMark::text({(*at)[0], (*at)[1]}, std::move(words));
    }
    fail("--text is x,y,words, for example 40,30,Click here.");
  }
  // Reached by any name not handled above, which for edit annotate is just --step. A new kind of
  // mark needs its own test before this line.
  auto n = parseNumbers(text, 2);
  if (!n) fail("--step is x,y in image pixels.");
  return AgentMark::step({(*n)[0], (*n)[1]});
}

std::optional<double> decimalNumber(std::string_view text) {
  // strtod skips leading blanks; the language allows nothing around a number.
  if (text.empty() || text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r')) return std::nullopt;
  // The fixed C locale keeps "." as the decimal point whatever language the system uses; otherwise
  // 0.5 could stop being a number. Made once and kept for later calls.
  static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  // strtod_l needs a terminating zero, which a string_view doesn't promise.
  const std::string copy(text);
  char* end = nullptr;
  double value = ::strtod_l(copy.c_str(), &end, cLocale);
  // The whole text must be used up, so 5px is refused. Exponents are allowed: 1e3 is 1000.
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> wholeNumber(std::string_view text) {
  std::size_t at = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    at = 1;
  }
  // Catches empty text and a sign with no digits after it, which would otherwise come out as 0.
  if (at == text.size()) return std::nullopt;
  // Accumulated as a negative number so that the smallest int64 fits.
  std::int64_t value = 0;
  constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
  for (; at < text.size(); ++at) {
    char c = text[at];
    if (c < '0' || c > '9') return std::nullopt;
    int digit = c - '0';
    // Checks before multiplying, because signed overflow is undefined. Division rounds toward
    // zero, which makes the limit exact: after 922337203685477580, a digit 8 still fits and gives
    // the lowest value, while a 9 is refused.
    if (value < (lowest + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (negative) return value;
  // The lowest value has no positive counterpart, so 9223372036854775808 without a minus sign is
  // refused here instead of overflowing when negated.
  if (value == lowest) return std::nullopt;
  return -value;
}

}  // namespace pictrove::AgentCommandLine
