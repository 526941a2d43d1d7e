/*
 * Holds the table of MCP tools and carries out a call to one of them. The call finds its tool by
 * name, has AgentTool check the arguments and run the tool's builder, parses the resulting words
 * once to catch usage errors, and only then hands them to the sender. The checks stop at the top
 * level, so builders test the contents of marks and regions themselves. A builder looks arguments
 * up by name and takes a missing one as not given, so its keys must match the names in the table.
 */
#include "Core/Agents/AgentToolCatalog.h"

#include <charconv>
#include <cmath>

#include "Core/Agents/AgentCommandLine.h"
#include "Core/Agents/AgentUsageError.h"
#include "Core/Annotation/AnnotationColor.h"
#include "Core/Base/Rounding.h"

namespace pictrove::AgentToolCatalog {

namespace {

using Kind = AgentToolArgument::Kind;
using Object = AgentToolValue::Object;
using Words = std::vector<std::string>;

// Marked noreturn so that a function with a result, such as markOption, can end in it.
[[noreturn]] void fail(std::string message) { throw AgentUsageError(std::move(message)); }

// Arguments.

AgentToolArgument text(std::string name, bool required, std::string description,
                       std::optional<std::int64_t> maxLength = std::nullopt, std::vector<std::string> choices = {}) {
  // Left without a maxLength, the schema shows no limit, but AgentTool's check still applies its
  // own of 1024.
  AgentToolArgument a{std::move(name), Kind::string, required, std::move(description)};
  a.maxLength = maxLength;
  a.choices = std::move(choices);
  return a;
}

// Both bounds are allowed values. They appear in the schema, are enforced by AgentTool's check,
// and are quoted in its out-of-range sentence.
AgentToolArgument number(std::string name, bool required, double low, double high, std::string description) {
  AgentToolArgument a{std::move(name), Kind::number, required, std::move(description)};
  a.minimum = low;
  a.maximum = high;
  return a;
}

// Never required, because each flag has a meaning when left out.
AgentToolArgument flag(std::string name, std::string description) {
  return {std::move(name), Kind::boolean, false, std::move(description)};
}

AgentToolArgument list(std::string name, bool required, AgentJSON items, std::string description) {
  AgentToolArgument a{std::move(name), Kind::array, required, std::move(description)};
  a.items = std::move(items);
  // Shown to clients and enforced by the check, which would otherwise let 100 items through.
  a.maxItems = 50;
  return a;
}

// These three are copied into the tools that take them, so a change of wording or limit here
// reaches all of those tools. The words for out and redact come from AgentTool::commandLine, not
// from the builders.
const AgentToolArgument out = text("out", false,
                                   "Absolute path for the file, or a folder. Leave out to save in the person's capture "
                                   "folder. Never overwrites: a number is added.",
                                   1024);
const AgentToolArgument redact = flag("redact",
                                      "Hide sensitive info (emails, keys, tokens, card numbers, faces). True by default; "
                                      "false keeps everything visible and the person is asked every time.");
const AgentToolArgument file = text("file", true,
                                    "last for the most recent capture, or the absolute path of a capture in the capture "
                                    "folder or Recent Captures.",
                                    1024);

// The left and top edges may be negative, since a display can lie to the left of the main one or
// above it. With required false each side is optional on its own in the schema; area() adds the
// rule that all four or none are given.
std::vector<AgentToolArgument> areaArguments(bool required) {
  return {number("x", required, -100000, 100000, "Left edge in pixels from the left of the main display (logical pixels on a scaled display)."),
          number("y", required, -100000, 100000, "Top edge in pixels from the top of the main display (logical pixels on a scaled display)."),
          number("width", required, 1, 100000, "Width in pixels (logical pixels on a scaled display)."),
          number("height", required, 1, 100000, "Height in pixels (logical pixels on a scaled display).")};
}

// Unlike a screen area these edges start at 0, as they count from the image's own top left corner.
std::vector<AgentToolArgument> rectArguments(bool required) {
  return {number("x", required, 0, 100000, "Left edge in image pixels."),
          number("y", required, 0, 100000, "Top edge in image pixels."),
          number("width", required, 1, 100000, "Width in image pixels."),
          number("height", required, 1, 100000, "Height in image pixels.")};
}

// Made from rectArguments, so a region in a list is described with the same names and limits as
// the crop tool's own arguments.
AgentJSON rectSchema() {
  AgentJSON properties = AgentJSON::object();
  for (const auto& a : rectArguments(true)) properties[a.name] = a.schema();
  return {{"type", "object"},
          {"properties", properties},
          {"required", {"x", "y", "width", "height"}},
          {"additionalProperties", false}};
}

// Only type, x and y are required, since the other fields depend on the type. markOption demands
// the rest: to_x and to_y for an arrow, width and height for a box, text for a label.
AgentJSON markSchema() {
  const AgentJSON plainNumber = {{"type", "number"}};
  return {{"type", "object"},
          {"properties",
           {{"type", {{"type", "string"}, {"enum", {"arrow", "box", "text", "step"}}}},
            {"x", plainNumber},
            {"y", plainNumber},
            {"to_x", {{"type", "number"}, {"description", "Arrows: where the head points."}}},
            {"to_y", plainNumber},
            {"width", {{"type", "number"}, {"description", "Boxes."}}},
            {"height", plainNumber},
            {"text", {{"type", "string"}, {"maxLength", 200}, {"description", "Text labels."}}}}},
          {"required", {"type", "x", "y"}},
          {"additionalProperties", false}};
}

// Keeps the order of the groups and of the arguments within them, which is the order commandLine
// checks them in.
std::vector<AgentToolArgument> joined(std::initializer_list<std::vector<AgentToolArgument>> groups) {
  std::vector<AgentToolArgument> all;
  for (const auto& g : groups) all.insert(all.end(), g.begin(), g.end());
  return all;
}

// Word builders. They see checked arguments; a value of another kind counts
// as absent.

std::string numberText(double v) {
  // Whole values lose their fraction, so 640.0 is written as 640. Below 1e15 the cast fits long
  // long and the double still holds each whole number exactly.
  if (std::trunc(v) == v && std::abs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  char buffer[64];
  // to_chars writes the shortest text that reads back as the same double, and ignores the locale.
  // A decimal comma would break lists such as "10.5,20,300,200". The shortest form of a double
  // fits well within 64 characters.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, result.ptr);
}

// For options that take whole numbers, such as --width and --padding; numberText keeps the
// fraction that --scale or --quality needs.
std::string wholeText(double v) { return std::to_string(Rounding::roundedInt(v)); }

// An absent argument, one of another kind and an empty text all give an empty string, so builders
// treat an empty text as not given.
std::string textOf(const Object& args, const std::string& key) {
  auto it = args.find(key);
  return it != args.end() && it->second.string() ? *it->second.string() : std::string();
}

// Keeps zero apart from absent: a shadow of 0 is passed on, while no shadow argument leaves the
// option out.
std::optional<double> numberOf(const Object& args, const std::string& key) {
  auto it = args.find(key);
  if (it == args.end() || !it->second.number()) return std::nullopt;
  return *it->second.number();
}

bool isTrue(const Object& args, const std::string& key) {
  auto it = args.find(key);
  return it != args.end() && it->second.boolean() && *it->second.boolean();
}

// A capture file word that begins with "-" would read as an option.
std::string fileWord(const Object& args) {
  std::string path = textOf(args, "file");
  if (path.starts_with('-')) fail("file isn't a valid value.");
  return path;
}

// Gives nothing when no side is given, and refuses one to three sides. Counting is enough, because
// each key adds at most one text and the keys are read in a fixed order: x 10, y 20, width 300 and
// height 200 give "10,20,300,200".
std::optional<std::string> area(const Object& args) {
  const char* keys[] = {"x", "y", "width", "height"};
  std::vector<std::string> texts;
  for (const char* key : keys)
    if (auto v = numberOf(args, key)) texts.push_back(numberText(*v));
  if (texts.empty()) return std::nullopt;
  if (texts.size() != 4) fail("Give all of x, y, width and height, or none.");
  return texts[0] + "," + texts[1] + "," + texts[2] + "," + texts[3];
}

// Unlike area(), a missing side is always an error here. The finite test is repeated because marks
// and regions come from inside arrays, which AgentTool's check doesn't look into. The prefix goes
// in front of each key; the callers here pass an empty one.
std::string rect(const Object& args, const std::string& prefix) {
  std::string out;
  for (const char* key : {"x", "y", "width", "height"}) {
    auto v = numberOf(args, prefix + key);
    if (!v || !std::isfinite(*v)) fail("A rect needs x, y, width and height numbers.");
    out += (out.empty() ? "" : ",") + numberText(*v);
  }
  return out;
}

// Gives one option and its value as two words. It checks the mark in full, since no earlier step
// has looked inside the array.
Words markOption(const AgentToolValue& value) {
  // Null when the item isn't an object; type then stays null too, and the test below refuses the
  // mark.
  const Object* mark = value.object();
  const std::string* type = nullptr;
  std::optional<double> x, y;
  if (mark) {
    if (auto it = mark->find("type"); it != mark->end()) type = it->second.string();
    x = numberOf(*mark, "x");
    y = numberOf(*mark, "y");
  }
  if (!type || !x || !y || !std::isfinite(*x) || !std::isfinite(*y))
    fail("Each mark needs a type and x and y numbers.");
  const std::string position = numberText(*x) + "," + numberText(*y);
  // From 10,20 to 110,20 this gives "--arrow" and "10,20,110,20", the tail first and the head
  // second.
  if (*type == "arrow") {
    auto toX = numberOf(*mark, "to_x"), toY = numberOf(*mark, "to_y");
    if (!toX || !toY || !std::isfinite(*toX) || !std::isfinite(*toY)) fail("An arrow needs to_x and to_y.");
    return {"--arrow", position + "," + numberText(*toX) + "," + numberText(*toY)};
  }
  // rect reads x and y again along with width and height, so the position text isn't used for a
  // box.
  if (*type == "box") return {"--box", rect(*mark, "")};
  if (*type == "text") {
    // The label follows the two numbers as it is, commas included: x 5, y 8 and "Hi, there" give
    // "5,8,Hi, there".
    std::string words = textOf(*mark, "text");
    if (words.empty()) fail("A text mark needs text.");
    return {"--text", position + "," + words};
  }
  if (*type == "step") return {"--step", position};
  // Reached by a type outside the schema's list, which is shown to clients but not enforced for
  // items of an array.
  fail("A mark's type is arrow, box, text or step.");
}

Words captureWindow(const Object& args) { return {"shot", "--window", textOf(args, "window")}; }

// The tool requires all four sides, so after the checks area() has a value; the empty fallback
// only unwraps the optional.
Words captureArea(const Object& args) { return {"shot", "--area", area(args).value_or("")}; }

// The label is limited to before and after by the argument's choices, so it needs no test here.
Words captureSameArea(const Object& args) {
  Words words{"same-area"};
  if (auto label = textOf(args, "label"); !label.empty()) words.insert(words.end(), {"--label", label});
  return words;
}

Words getLastCapture(const Object&) { return {"last"}; }

Words ocrLast(const Object&) { return {"last", "--ocr"}; }

// The "--" keeps a query such as "-draft" from being read as an option. It also marks the spot in
// front of which commandLine puts its own options.
Words searchCaptures(const Object& args) { return {"history", "search", "--", textOf(args, "query")}; }

// seconds is required and at least 1, so the fallback of 0 isn't reached after the checks. The
// tool takes no redact argument, so a call that passes one is refused as unknown. The area is
// optional; without it no --area is written.
Words recordClip(const Object& args) {
  Words words{"record", numberText(numberOf(args, "seconds").value_or(0))};
  if (auto text = area(args)) words.insert(words.end(), {"--area", *text});
  return words;
}

// The four sides are plain arguments of the tool, so rect() reads them from the call itself, where
// annotate and redact read them from each item.
Words cropCapture(const Object& args) { return {"edit", "crop", fileWord(args), "--rect", rect(args, "")}; }

// The checks below come before the command line's own, which would name its options.

Words annotateCapture(const Object& args) {
  Words words{"edit", "annotate", fileWord(args)};
  // An empty array passes the required check, because the argument is present, so it is refused
  // here.
  if (auto it = args.find("marks"); it != args.end() && it->second.array() && it->second.array()->empty())
    fail("marks needs at least one mark.");
  if (auto it = args.find("marks"); it != args.end() && it->second.array())
    for (const auto& mark : *it->second.array()) {
      // Pairs are added in the order of the call, which the numbering of steps depends on.
      auto pair = markOption(mark);
      words.insert(words.end(), pair.begin(), pair.end());
    }
  if (auto color = textOf(args, "color"); !color.empty()) words.insert(words.end(), {"--color", color});
  return words;
}

Words redactCapture(const Object& args) {
  Words words{"edit", "redact", fileWord(args)};
  // True for a missing list as well as for an empty one.
  const auto regions = args.find("regions");
  const bool noRegions = regions == args.end() || !regions->second.array() || regions->second.array()->empty();
  // Only an explicit false is refused. With redact left out or true, a call without regions still
  // has the finder's results to hide.
  if (auto redact = args.find("redact"); noRegions && redact != args.end() && redact->second.boolean() &&
                                         !*redact->second.boolean())
    fail("Nothing to hide: give regions, or leave redact on.");
  if (auto it = args.find("regions"); it != args.end() && it->second.array())
    for (const auto& region : *it->second.array()) {
      // Tested before rect(), which needs an object to read from; a number or text in the list
      // would otherwise mean following a null pointer.
      if (!region.object()) fail("Each region is an object with x, y, width and height.");
      words.insert(words.end(), {"--region", rect(*region.object(), "")});
    }
  return words;
}

Words resizeCapture(const Object& args) {
  Words words{"edit", "resize", fileWord(args)};
  // One side is enough, so width 800 alone gives "--width 800". A size and a scale together are
  // refused, as are calls with neither, because all three arguments are optional in the schema.
  const bool sized = numberOf(args, "width") || numberOf(args, "height");
  if (!sized && !numberOf(args, "scale")) fail("resize_capture needs width, height or scale.");
  if (sized && numberOf(args, "scale")) fail("Use scale, or width and height, not both.");
  if (auto v = numberOf(args, "width")) words.insert(words.end(), {"--width", wholeText(*v)});
  if (auto v = numberOf(args, "height")) words.insert(words.end(), {"--height", wholeText(*v)});
  if (auto v = numberOf(args, "scale")) words.insert(words.end(), {"--scale", numberText(*v)});
  return words;
}

// Size and quality are both optional; with neither, the words name just the file and the defaults
// apply.
Words compressCapture(const Object& args) {
  Words words{"edit", "compress", fileWord(args)};
  if (auto v = numberOf(args, "size_mb")) words.insert(words.end(), {"--size", numberText(*v)});
  if (auto v = numberOf(args, "quality")) words.insert(words.end(), {"--quality", numberText(*v)});
  return words;
}

Words pairCaptures(const Object& args) {
  // Compared as the texts given, before any path or last-before is looked up.
  if (textOf(args, "before") == textOf(args, "after")) fail("Pick two different captures for before and after.");
  Words words{"pair", "--before", textOf(args, "before"), "--after", textOf(args, "after")};
  // False and absent are the same here: neither adds a word.
  if (isTrue(args, "gif")) words.push_back("--gif");
  if (auto layout = textOf(args, "layout"); !layout.empty()) words.insert(words.end(), {"--layout", layout});
  return words;
}

// Writes an option only for what the call gives, so the preset's own value holds for the rest. A
// padding of 0 counts as given and becomes "--padding 0".
Words beautifyCapture(const Object& args) {
  Words words{"edit", "beautify", fileWord(args)};
  if (auto preset = textOf(args, "preset"); !preset.empty()) words.insert(words.end(), {"--preset", preset});
  if (auto v = numberOf(args, "padding")) words.insert(words.end(), {"--padding", wholeText(*v)});
  if (auto b = textOf(args, "background"); !b.empty()) words.insert(words.end(), {"--background", b});
  // Argument and option names differ here: corner_radius becomes --corners. Likewise --size takes
  // the text of size, while in compressCapture it takes a number of megabytes.
  if (auto v = numberOf(args, "corner_radius")) words.insert(words.end(), {"--corners", wholeText(*v)});
  if (auto v = numberOf(args, "shadow")) words.insert(words.end(), {"--shadow", wholeText(*v)});
  if (auto s = textOf(args, "size"); !s.empty()) words.insert(words.end(), {"--size", s});
  return words;
}

// Taken from the enum, so a new color is shown in the schema and accepted by the check without a
// change here.
std::vector<std::string> colorNames() {
  std::vector<std::string> names;
  for (auto color : allCases<AnnotationColor>()) names.emplace_back(toString(color));
  return names;
}

// Each entry gives the name, title, description, read-only mark, arguments and builder, in the
// order of AgentTool's fields. The builder is a plain function pointer, so it gets all it needs
// from the call. When adding a tool, list every argument its builder reads: commandLine refuses a
// call with an unlisted one. The read-only tools are the last capture, its text and the search;
// the others make new files.
std::vector<AgentTool> makeTools() {
  return {
      {"capture_window", "Capture a window",
       "Screenshot one window, even when other windows cover it. The person approves each request in Pictrove. "
       "Returns the file path.",
       false,
       {text("window", true,
             "App name (for example Firefox) or window title. The frontmost matching window is used.", 200),
        out, redact},
       captureWindow},
      {"capture_area", "Capture an area",
       "Screenshot an area of the screen given in pixels (logical pixels on a scaled display) from the top left of the main display. The person approves "
       "each request. Returns the file path.",
       false, joined({areaArguments(true), {out, redact}}), captureArea},
      {"capture_same_area", "Capture the same area again",
       "Screenshot the area the person captured last, without asking them to pick it. Label captures before and after "
       "a change to compare them later.",
       false,
       {text("label", false, "Kept with the file for pairing later.", std::nullopt, {"before", "after"}), out, redact},
       captureSameArea},
      {"get_last_capture", "Get the last capture",
       "The person's most recent screenshot or recording: path, size and date. With redaction on, a redacted copy is "
       "written and its path returned; a recording can't be redacted, so ask for one with redact false.",
       true, {out, redact}, getLastCapture},
      {"ocr_last", "Read the text of the last capture",
       "Reads the text in the most recent screenshot on this computer. Needs Copy Text turned on in Pictrove Settings, AI; "
       "otherwise it says so.",
       true, {out, redact}, ocrLast},
      {"search_captures", "Search captures",
       "Searches recent captures by file name, smart name and text. Needs Search Captures turned on in Pictrove "
       "Settings, AI; otherwise it says so.",
       true, {text("query", true, "Words to look for.", 200), out, redact}, searchCaptures},
      {"record_clip", "Record a short clip",
       "Records a short video-only clip of the display with the pointer, or of an area. Recordings can't be redacted, "
       "so the person is asked every time. Returns the file path when the clip is saved.",
       false,
       joined({{number("seconds", true, 1, 60,
                       "Length in seconds. The person's limit in Settings, Agents applies (30 seconds unless changed).")},
               areaArguments(false),
               {out}}),
       recordClip},
      {"crop_capture", "Crop a capture",
       "Crops an existing capture to a rect in image pixels from its top left and saves it as a new file in Recent "
       "Captures. The original isn't changed.",
       false, joined({{file}, rectArguments(true), {out, redact}}), cropCapture},
      {"annotate_capture", "Annotate a capture",
       "Draws arrows, boxes, text labels and numbered steps on an existing capture, in image pixels from its top left, "
       "and saves a new file. Steps are numbered 1, 2, 3 in order.",
       false,
       {file,
        list("marks", true, markSchema(),
             "The marks to draw. arrow: x, y to to_x, to_y (the head). box: x, y, width, height. text: x, y (top "
             "left) and text. step: x, y (the center)."),
        text("color", false, "The color of every mark; red by default.", std::nullopt, colorNames()), out, redact},
       annotateCapture},
      {"redact_capture", "Hide sensitive info in a capture",
       "Pixelates what the sensitive-info finder sees (emails, keys, card numbers, faces) and any regions given, and "
       "saves a new file. With redact false only the regions are hidden.",
       false, {file, list("regions", false, rectSchema(), "Extra rects to hide, in image pixels."), out, redact},
       redactCapture},
      {"resize_capture", "Resize a capture",
       "Resizes an existing capture and saves a new file. Give scale, or width and/or height in pixels; with one side "
       "the other keeps the proportions.",
       false,
       {file, number("width", false, 1, 16384, "New width in pixels."),
        number("height", false, 1, 16384, "New height in pixels."),
        number("scale", false, 0.01, 8, "A factor, for example 0.5 for half the size."), out, redact},
       resizeCapture},
      {"compress_capture", "Compress a capture",
       "Makes an existing capture smaller and saves a new file: images as JPEG or HEIC, recordings to a size with the "
       "Compactra engine. Recordings can't be redacted, so pass redact false for them.",
       false,
       {file,
        number("size_mb", false, 0.01, 2000,
               "Fit under this many megabytes. For recordings, the Recording size limit when left out."),
        number("quality", false, 0.1, 1, "Image quality from 0.1 to 1 when no size is given; 0.7 by default."), out,
        redact},
       compressCapture},
      {"pair_captures", "Pair captures as before and after",
       "Puts two screenshots side by side or stacked (by their shape) with Before and After labels, or alternates "
       "them in an animated GIF, and saves a new file plus Markdown for a pull request. Use last-before and last-after "
       "for the newest captures labelled with capture_same_area. Needs Before and after pairs turned on in Pictrove "
       "Settings, General.",
       false,
       {text("before", true,
             "last-before, or the absolute path of a capture in the capture folder or Recent Captures.", 1024),
        text("after", true, "last-after, or the absolute path of a capture in the capture folder or Recent Captures.",
             1024),
        flag("gif", "True for an animated GIF that shows one, then the other."),
        text("layout", false, "side or stacked; auto (the default) picks by the shape.", std::nullopt,
             {"auto", "side", "stacked"}),
        out, redact},
       pairCaptures},
      {"beautify_capture", "Beautify a screenshot",
       "Puts an existing screenshot on a background with padding, rounded corners and a shadow, optionally at a size "
       "such as an X post (1600 x 900), and saves a new file. Uses one of the person's Beautify presets (the default "
       "one when left out) with any options given over it.",
       false,
       {file, text("preset", false, "The name of a Beautify preset in Pictrove Settings, Capture.", 60),
        number("padding", false, 0, 400, "Space around the shot in pixels (logical pixels on a scaled display)."),
        text("background", false,
             "transparent, wallpaper, #RRGGBB, a gradient name (Meadow, Forest, Daylight, Blossom, Moss) or "
             "gradient:#RRGGBB,#RRGGBB.",
             40),
        number("corner_radius", false, 0, 200, "Corner radius of the shot in pixels (logical pixels on a scaled display)."),
        number("shadow", false, 0, 100, "Shadow blur in pixels (logical pixels on a scaled display); 0 for none."),
        text("size", false,
             "original, x (1600x900), x-square (1080x1080), linkedin (1200x627), readme (1280 wide), WxH or Ww in "
             "pixels.",
             20),
        out, redact},
       beautifyCapture},
  };
}

}  // namespace

const std::vector<AgentTool>& tools() {
  // Built on the first call and then shared, so references into it stay valid until the program
  // ends. The entries copy out, redact and file, which are built at start-up, so tools() must not
  // be called from another file's static initializer.
  static const std::vector<AgentTool> table = makeTools();
  return table;
}

// Speaks to the agent and names the redact argument, so it must change along with that argument.
const std::string_view instructions =
    "Pictrove takes screenshots and short clips on this computer, reads the last capture and searches recent captures. "
    "Every request is shown to the person, who allows or denies it in the app. Results hide sensitive info unless you "
    "pass redact false, which always asks. Nothing here clicks, types or controls apps. If a tool says Agents, the MCP "
    "server or an AI feature is off, tell the person where to turn it on instead of retrying.";

// Only capture_window depends on the desktop; the other tools are served everywhere. It answers
// for one tool and leaves the table as it is, so whoever lists the tools has to ask it for each.
bool serves(const AgentTool& tool, bool waylandDesktop) { return !(waylandDesktop && tool.name == "capture_window"); }

// Gives a response for an unknown tool or bad arguments instead of throwing, and in both cases
// nothing reaches the sender.
AgentWireResponse call(std::string_view name, const AgentToolValue::Object& arguments, AgentRequestSender& sender,
                       std::string_view home) {
  const auto& all = tools();
  auto tool = std::find_if(all.begin(), all.end(), [&](const AgentTool& t) { return t.name == name; });
  if (tool == all.end())
    return AgentWireResponse::failure(AgentExitCode::usage, "Unknown tool " + std::string(name) + ".", true);
  std::vector<std::string> words;
  try {
    words = tool->commandLine(arguments);
    // Run only for the error it may throw; the parsed result is dropped and the words themselves
    // are sent. A mistake the builders don't look for is thus answered here, before the person is
    // asked.
    AgentCommandLine::parse(words, "/", home);
  } catch (const AgentUsageError& error) {
    return AgentWireResponse::failure(AgentExitCode::usage, error.message(), true);
  }
  // Outside the try, so only errors from building and parsing the words are turned into usage
  // answers.
  return sender.send(words);
}

}  // namespace pictrove::AgentToolCatalog
