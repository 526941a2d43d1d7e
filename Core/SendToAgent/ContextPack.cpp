/*
 * Gathers the details of one capture into a pack and renders it as Markdown, as a one-line prompt,
 * as command values and as JSON. Building through make trims and caps the text once, so the
 * renderers use it as it stands. The full prompt is the Markdown without an embedded image, while
 * the one-line prompt only says where the image and the Markdown file are. JSON is read back
 * member by member and does not pass through make again.
 */
#include "Core/SendToAgent/ContextPack.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Core/SendToAgent/AgentDestination.h"
#include "Core/Base/FilePath.h"
#include "Core/Base/StrictJson.h"
#include "Core/Base/Unicode.h"
#include "Core/Base/Whitespace.h"

namespace pictrove {

namespace {

// "2025-03-04T05:06:07+01:00", or with "Z" for a zero offset.
std::string internetDate(Date date, const TimeZone& zone) {
  const CalendarFields f = zone.fields(date);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute,
                f.second);
  std::string out = buffer;
  // The offset is asked for this very date, because daylight saving can change it within one zone.
  const int offset = zone.secondsFromGMT(date);
  if (offset == 0) return out + "Z";
  const int minutes = std::abs(offset) / 60;
  // The buffer can be reused because out already holds a copy of the date. An offset of -12600
  // seconds gives 210 minutes and so "-03:30"; the sign is taken from the offset because the
  // minutes were made positive.
  std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return out + buffer;
}

// Backticks one more than the longest run in the text, at least three.
std::string fence(std::string_view text) {
  std::size_t longest = 0, run = 0;
  for (char c : text) {
    run = c == '`' ? run + 1 : 0;
    if (run > longest) longest = run;
  }
  // Backticks inside the text can't close the block early: a longest run of 3 gives a fence of 4,
  // and a text with none gets 3.
  return std::string(longest + 1 < 3 ? 3 : longest + 1, '`');
}

}  // namespace

Json ContextPack::Image::toJson() const {
  Json j = Json::object();
  json::put(j, "path", path);
  json::put(j, "width", width);
  json::put(j, "height", height);
  return j;
}

std::optional<ContextPack::Image> ContextPack::Image::fromJson(const Json& v) {
  Image image;
  using strictJson::required;
  // The first member that fails ends the chain, and the half-filled image is discarded.
  if (!required(v, "path", image.path) || !required(v, "width", image.width) || !required(v, "height", image.height))
    return std::nullopt;
  return image;
}

Json ContextPack::App::toJson() const {
  Json j = Json::object();
  json::put(j, "name", name);
  json::put(j, "bundleIdentifier", bundleIdentifier);
  json::put(j, "windowTitle", windowTitle);
  return j;
}

std::optional<ContextPack::App> ContextPack::App::fromJson(const Json& v) {
  App app;
  using strictJson::optionalMember;
  // The three members may all be missing, so an empty object gives an app without fields, while a
  // value that is no object is refused.
  if (!v.is_object() || !optionalMember(v, "name", app.name) || !optionalMember(v, "bundleIdentifier", app.bundleIdentifier) ||
      !optionalMember(v, "windowTitle", app.windowTitle))
    return std::nullopt;
  return app;
}

ContextPack ContextPack::make(Date capturedAt, Image image, std::optional<App> app, std::optional<std::string> url,
                              std::optional<RepositoryInfo> repository, std::optional<std::string> text,
                              std::optional<AnnotationInstructions> instructions) {
  ContextPack pack;
  pack.capturedAt = capturedAt;
  pack.image = std::move(image);
  // A field holding an empty string still counts as present; the app is dropped only when all
  // three are absent.
  if (app && (app->name || app->bundleIdentifier || app->windowTitle)) pack.app = std::move(app);
  pack.url = std::move(url);
  pack.repository = std::move(repository);
  if (text) {
    // Trimming comes before the cap, so leading blanks don't use up the 20000 characters.
    std::string trimmed = Unicode::trimmed(*text);
    if (!trimmed.empty()) pack.text = Unicode::prefixGraphemes(trimmed, maximumText);
  }
  // Instructions that report themselves empty are still kept when they count hidden areas.
  if (instructions && !(instructions->isEmpty() && instructions->hiddenAreas == 0))
    pack.instructions = std::move(instructions);
  return pack;
}

std::string ContextPack::markdown(const std::optional<std::string>& request, std::string_view imageReference,
                                  bool embedImage, const TimeZone& timeZone) const {
  std::vector<std::string> lines{"# Screenshot context", ""};
  if (request) {
    std::string trimmed = Unicode::trimmed(*request);
    if (!trimmed.empty()) lines.insert(lines.end(), {trimmed, ""});
  }
  const std::string reference(imageReference);
  if (embedImage) {
    // A bare Markdown link target ends at a space, so "my shot.png" has to be written as "<my
    // shot.png>".
    const bool spaced = reference.find(' ') != std::string::npos;
    lines.push_back("![Screenshot](" + (spaced ? "<" + reference + ">" : reference) + ")");
    lines.push_back("");
  }
  lines.push_back("- Captured: " + internetDate(capturedAt, timeZone));
  // The reference is given here only when no image link above already carries it.
  lines.push_back("- Image: " + (embedImage ? std::string() : reference + ", ") + std::to_string(image.width) +
                  " \u00D7 " + std::to_string(image.height) + " px");
  if (app) {
    // The name falls back to the bundle identifier; an app known only by its window title reads
    // "Unknown".
    std::string line = "- App: " + app->name.value_or(app->bundleIdentifier.value_or("Unknown"));
    if (app->windowTitle && !app->windowTitle->empty()) line += ", window \"" + *app->windowTitle + "\"";
    lines.push_back(line);
  }
  if (url) lines.push_back("- Address: " + *url);
  if (repository) {
    std::string line = "- Repository: " + repository->name + " at " + repository->path;
    // A branch wins over a commit, and with neither the line ends after the path.
    if (repository->branch) line += ", branch " + *repository->branch;
    else if (repository->commit) line += ", detached at " + *repository->commit;
    lines.push_back(line);
  }
  if (instructions) lines.insert(lines.end(), {"", "## Annotations", "", instructions->markdown(3)});
  if (text) {
    // The fence is measured on the same text it encloses, as text read from a screen may itself
    // contain backticks.
    const std::string marks = fence(*text);
    lines.insert(lines.end(), {"", "## Text in the screenshot", "", marks + "text", *text, marks});
  }
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

std::string ContextPack::prompt(std::string_view request, const TimeZone& timeZone) const {
  return markdown(std::string(request), image.path, false, timeZone);
}

std::string ContextPack::commandLinePrompt(std::string_view request, std::string_view markdownPath) const {
  std::string line;
  // A line break would split the command-line prompt, so the pieces are joined by single spaces
  // and blank ones skipped: "Fix this", an empty line and "  and that" become "Fix this and that".
  for (const std::string& piece : Whitespace::lines(request)) {
    std::string trimmed = Whitespace::trimmedSpaces(piece);
    if (trimmed.empty()) continue;
    if (!line.empty()) line += ' ';
    line += trimmed;
  }
  if (line.empty()) line = AgentDestination::defaultPrompt;
  return line + " The screenshot is " + image.path +
         ". Its context (app, window, address, repository, the text in it and any annotation steps) is in " +
         std::string(markdownPath) + ".";
}

CommandValues ContextPack::commandValues(std::string_view folder, std::string_view markdownPath,
                                         std::string_view jsonPath, std::string_view prompt) const {
  // Starts empty, so without a repository or an app their names stay unset, just as they do when
  // an absent optional is passed to set.
  CommandValues values;
  // No path may be taken for an option by the program it is given to.
  values.set("image", FilePath::notAnOption(image.path));
  values.set("markdown", FilePath::notAnOption(markdownPath));
  values.set("json", FilePath::notAnOption(jsonPath));
  values.set("folder", FilePath::notAnOption(folder));
  values.set("prompt", std::string(prompt));
  values.set("text", text);
  if (instructions) values.set("instructions", instructions->markdown(2));
  if (repository) {
    values.set("repo", FilePath::notAnOption(repository->path));
    values.set("branch", repository->branch);
  }
  values.set("url", url);
  if (app) {
    values.set("app", app->name);
    values.set("title", app->windowTitle);
  }
  return values;
}

Json ContextPack::toJson() const {
  Json j = Json::object();
  j["capturedAt"] = Iso8601::toJson(capturedAt);
  json::put(j, "image", image);
  json::put(j, "app", app);
  json::put(j, "url", url);
  json::put(j, "repository", repository);
  json::put(j, "text", text);
  json::put(j, "instructions", instructions);
  return j;
}

std::optional<ContextPack> ContextPack::fromJson(const Json& v) {
  ContextPack pack;
  const Json* date = json::member(v, "capturedAt");
  // A missing date and an unreadable one both end as an absent value, so the one test below covers
  // them.
  auto capturedAt = date ? Iso8601::fromJson(*date) : std::nullopt;
  using namespace strictJson;
  if (!capturedAt || !required(v, "image", pack.image) || !optionalMember(v, "app", pack.app) ||
      !optionalMember(v, "url", pack.url) || !optionalMember(v, "repository", pack.repository) ||
      !optionalMember(v, "text", pack.text) || !optionalMember(v, "instructions", pack.instructions))
    return std::nullopt;
  pack.capturedAt = *capturedAt;
  return pack;
}

std::string ContextPack::json() const { return AnnotationInstructions::encode(toJson()); }

std::optional<ContextPack> ContextPack::decode(std::string_view text) {
  auto parsed = json::parse(text);
  // Malformed JSON stops here; well-formed JSON of the wrong shape is refused by fromJson.
  if (!parsed) return std::nullopt;
  return fromJson(*parsed);
}

}  // namespace pictrove
