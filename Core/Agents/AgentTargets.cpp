/*
 * Resolves what an agent named, in words, numbers or a path, against the displays, windows and
 * file tests the caller passes in. Nothing is kept between calls. An area or window that can't be
 * matched gives nothing, while a bad display number or file extension throws a sentence for the
 * agent. Windows are filtered by WindowHitTest::pickable first, so a match and the list of app
 * names draw on the same set.
 */
#include "Core/Agents/AgentTargets.h"

#include <algorithm>

#include "Core/AI/SensitiveTextDetector.h"
#include "Core/Agents/AgentUsageError.h"
#include "Core/Base/SpacesAndTabs.h"
#include "Core/Base/Unicode.h"
#include "Core/Capture/WindowHitTest.h"

namespace pictrove::AgentTargets {

namespace {

// Both sides of a comparison must go through this, or a difference in case, accents or outer
// blanks would prevent a match.
std::string folded(std::string_view text) {
  return SpacesAndTabs::trimmed(Unicode::caseFolded(Unicode::withoutDiacritics(text)));
}

// An empty folder gives the bare name, which stays relative; a folder ending in a slash, such as
// "/", doesn't get a second one.
std::string joinedPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

std::optional<ResolvedArea> resolveArea(const Rect& area, const std::vector<DisplayInfo>& displays,
                                        double primaryHeight) {
  const DisplayInfo* chosen = nullptr;
  Rect chosenPart;
  double chosenOverlap = 0;
  for (const auto& display : displays) {
    const Rect& f = display.frame;
    // Frames count y upwards and the area counts it downwards, so the top edge is flipped. With a
    // primary height of 900, a display above it from y 900 to 1980 gets its top at -1080.
    Rect topLeft{f.minX(), primaryHeight - f.maxY(), f.width(), f.height()};
    Rect part = area.intersection(topLeft);
    if (part.isEmpty()) continue;
    double overlap = part.width() * part.height();
    // On equal overlaps the display earlier in the list stays chosen.
    if (overlap > chosenOverlap) {
      chosen = &display;
      chosenOverlap = overlap;
      chosenPart = part.offsetBy(-topLeft.minX(), -topLeft.minY());
    }
  }
  // The size is tested on the chosen part after clipping, so a large area that shows only a 3
  // point strip on a display is refused too.
  if (!chosen || chosenPart.width() < 4 || chosenPart.height() < 4) return std::nullopt;
  return ResolvedArea{*chosen, chosenPart};
}

std::optional<WindowCandidate> matchWindow(std::string_view words, const std::vector<WindowCandidate>& windows,
                                           std::int32_t excludingPID) {
  const std::string wanted = folded(words);
  const auto pickable = WindowHitTest::pickable(windows, excludingPID);
  // Kept at the same indexes as pickable, so a match in one gives the window in the other. A
  // missing name or title counts as empty.
  std::vector<std::pair<std::string, std::string>> names;
  for (const auto& w : pickable) names.emplace_back(folded(w.appName.value_or("")), folded(w.title.value_or("")));
  // Strictest test first, and each goes over all windows before the next one starts. An exact
  // title further back therefore beats a partial app name in front: "Notes" picks the window
  // titled Notes before one of an app called Notes Helper.
  const std::function<bool(const std::pair<std::string, std::string>&)> tests[] = {
      [&](const auto& n) { return n.first == wanted; },
      [&](const auto& n) { return n.second == wanted; },
      [&](const auto& n) { return n.first.find(wanted) != std::string::npos; },
      [&](const auto& n) { return n.second.find(wanted) != std::string::npos; },
  };
  for (const auto& test : tests)
    for (std::size_t i = 0; i < pickable.size(); ++i)
      if (test(names[i])) return pickable[i];
  return std::nullopt;
}

std::string windowDescription(const WindowCandidate& window) {
  std::string text = window.appName.value_or("Unknown app");
  if (window.title && !window.title->empty()) text += ", \u201C" + *window.title + "\u201D";
  return text;
}

std::vector<std::string> windowApps(const std::vector<WindowCandidate>& windows, std::int32_t excludingPID) {
  std::vector<std::string> names;
  for (const auto& w : WindowHitTest::pickable(windows, excludingPID))
    if (w.appName && std::find(names.begin(), names.end(), *w.appName) == names.end()) names.push_back(*w.appName);
  return names;
}

DisplayInfo display(std::int64_t number, const std::vector<DisplayInfo>& displays) {
  const auto count = static_cast<std::int64_t>(displays.size());
  // The range is tested before the cast, since 0 or a negative number would turn into a huge
  // index.
  if (number >= 1 && number <= count) return displays[static_cast<std::size_t>(number - 1)];
  if (count == 1) throw AgentUsageError("There is 1 display; use --screen 1.");
  throw AgentUsageError("There are " + std::to_string(count) + " displays; use --screen 1 to " +
                        std::to_string(count) + ".");
}

std::string destination(const std::optional<std::string>& out, const std::string& folder, const std::string& baseName,
                        const std::string& defaultExtension, const std::vector<std::string>& allowedExtensions,
                        const std::function<bool(const std::string&)>& isDirectory,
                        const std::function<bool(const std::string&)>& exists) {
  std::string place = folder, name = baseName, extension = defaultExtension;
  // A trailing slash means a folder even when none exists there. A folder changes only the place;
  // the base name and the default extension stay.
  if (out && (out->ends_with('/') || isDirectory(*out))) {
    place = *out;
  } else if (out) {
    auto slash = out->rfind('/');
    // "shots/a.png" gives "shots", "/a.png" gives "/", and "a.png" gives an empty place, so the
    // path stays relative.
    place = slash == std::string::npos ? std::string() : (slash == 0 ? std::string("/") : out->substr(0, slash));
    const std::string last = slash == std::string::npos ? *out : out->substr(slash + 1);
    auto dot = last.rfind('.');
    // A leading dot names a hidden file, not an extension.
    if (dot != std::string::npos && dot > 0 && dot + 1 < last.size()) {
      const std::string given = last.substr(dot + 1);
      // Only the given extension is lowercased, so the allowed ones must be in lower case. "PNG"
      // passes and is kept as typed in the file name.
      if (std::find(allowedExtensions.begin(), allowedExtensions.end(), Unicode::lowercased(given)) ==
          allowedExtensions.end()) {
        std::string list;
        for (const auto& e : allowedExtensions) list += "." + e + ", ";
        throw AgentUsageError("--out must end in " + list + "or be a folder.");
      }
      name = last.substr(0, dot);
      extension = given;
    } else {
      name = last;
    }
  }
  auto fileName = [&](const std::string& stem) { return extension.empty() ? stem : stem + "." + extension; };
  std::string path = joinedPath(place, fileName(name));
  // The number goes before the extension and counts from 2: if shot.png and "shot 2.png" exist,
  // the result is "shot 3.png".
  for (int n = 2; exists(path); ++n) path = joinedPath(place, fileName(name + " " + std::to_string(n)));
  return path;
}

std::optional<ImageFormat> imageFormat(std::string_view extension) {
  const std::string e = Unicode::lowercased(extension);
  if (e == "png") return ImageFormat::png;
  if (e == "jpg" || e == "jpeg") return ImageFormat::jpeg;
  if (e == "heic") return ImageFormat::heic;
  return std::nullopt;
}

std::string agentText(std::string_view text, bool redact) {
  if (!redact) return std::string(text);
  return SensitiveTextDetector::redacted(text, "[hidden]");
}

}  // namespace pictrove::AgentTargets
